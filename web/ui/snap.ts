/**
 * The snap engine of the main canvas: a pointer near a vertex, an edge
 * midpoint, the perpendicular foot from the drawing's base point, or an edge
 * takes that point; otherwise the grid. Targets are tried kind by kind in
 * that order, all within one radius of screen pixels.
 */
import type { EditorSnap, SnapExclusion, SnapResult, SnapTarget, SnapType } from '../model/editor-seams';
import { withinReach } from '../model/region-bounds';

export type { SnapExclusion, SnapResult, SnapTarget, SnapType };

interface XY {
  readonly x: number;
  readonly y: number;
}

/** Below this (mm) a segment has no length and a point lies on a segment. */
const DEGENERATE = 1e-9;

/** The point of segment a–b nearest to p; a itself when a equals b. */
export function nearestPointOnSegment(p: XY, a: XY, b: XY): { x: number; y: number } {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSq = dx * dx + dy * dy;
  if (lengthSq === 0) return { x: a.x, y: a.y };
  const t = Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq));
  return { x: a.x + t * dx, y: a.y + t * dy };
}

/** Rounds to the nearest multiple of the step, halves towards positive infinity. */
function roundToStep(value: number, step: number): number {
  return Math.floor(value / step + 0.5) * step;
}

/**
 * The vertices of a region that a drag moves, or null when none: such a
 * vertex and both edges that touch it are no targets.
 */
function movingIndices(region: SnapTarget, exclusion: SnapExclusion | null | undefined): ReadonlySet<number> | null {
  const vertices = exclusion?.vertices;
  return vertices && vertices.regionId === region.id && vertices.indices.size > 0 ? vertices.indices : null;
}

/**
 * The regions that may hold a target within the radius: not excluded, and
 * with the pointer inside their box widened by the radius. Every target kind
 * lies on a region's edges, so nothing farther can win; the order is kept.
 */
function targetsNear(
  regions: ReadonlyArray<SnapTarget>,
  point: XY,
  radius: number,
  exclusion: SnapExclusion | null | undefined,
): SnapTarget[] {
  const excluded = exclusion?.regionIds;
  const near: SnapTarget[] = [];
  for (const region of regions) {
    if (excluded?.has(region.id)) continue;
    if (withinReach(region.vertices, point, radius)) near.push(region);
  }
  return near;
}

/** Best candidate so far within one step: nearest strictly below the radius wins, first of equals kept. */
class Nearest {
  distSq: number;
  x = 0;
  y = 0;
  found = false;

  constructor(radius: number) {
    this.distSq = radius * radius;
  }

  offer(p: XY, x: number, y: number): void {
    const dx = x - p.x;
    const dy = y - p.y;
    const d = dx * dx + dy * dy;
    if (d < this.distSq) {
      this.distSq = d;
      this.x = x;
      this.y = y;
      this.found = true;
    }
  }

  result(type: SnapType): SnapResult | null {
    return this.found ? { point: { x: this.x, y: this.y }, type } : null;
  }
}

type EdgeVisitor = (best: Nearest, point: XY, a: XY, b: XY, base: XY | null) => void;

/** Offers `visit`'s candidate of every edge whose two ends are both still targets. */
function scanEdges(
  regions: readonly SnapTarget[],
  exclusion: SnapExclusion | null | undefined,
  best: Nearest,
  point: XY,
  base: XY | null,
  visit: EdgeVisitor,
): void {
  for (const region of regions) {
    const vs = region.vertices;
    const n = vs.length;
    const moving = movingIndices(region, exclusion);
    for (let k = 0; k < n; k++) {
      const next = k + 1 === n ? 0 : k + 1;
      if (moving && (moving.has(k) || moving.has(next))) continue;
      visit(best, point, vs[k]!, vs[next]!, base);
    }
  }
}

const DEGENERATE_SQ = DEGENERATE * DEGENERATE;

/** The point of a–b nearest to p, offered to `best`. */
function offerNearestOnSegment(best: Nearest, p: XY, a: XY, b: XY): void {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSq = dx * dx + dy * dy;
  const t = lengthSq === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq));
  best.offer(p, a.x + t * dx, a.y + t * dy);
}

const midpointOf: EdgeVisitor = (best, p, a, b) => best.offer(p, (a.x + b.x) / 2, (a.y + b.y) / 2);

const nearestOf: EdgeVisitor = (best, p, a, b) => offerNearestOnSegment(best, p, a, b);

/** The foot of the perpendicular from the base point, unless the edge has no length or holds the base point. */
const footOf: EdgeVisitor = (best, p, a, b, base) => {
  if (!base) return;
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSq = dx * dx + dy * dy;
  if (lengthSq < DEGENERATE_SQ) return;
  const t = Math.max(0, Math.min(1, ((base.x - a.x) * dx + (base.y - a.y) * dy) / lengthSq));
  const fx = a.x + t * dx;
  const fy = a.y + t * dy;
  const ex = fx - base.x;
  const ey = fy - base.y;
  if (ex * ex + ey * ey < DEGENERATE_SQ) return;
  best.offer(p, fx, fy);
};

export class SnapEngine implements EditorSnap {
  gridSize = 5;
  snapToGrid = true;
  readonly snapToVertices = true;
  readonly snapToMidpoints = true;
  readonly snapToEdges = true;
  /** Capture radius in screen pixels. */
  readonly snapRadius = 10;
  /**
   * The project's snap tolerance (mm): the reach never falls below it, so a
   * deep zoom still catches what lies within the tolerance the user set.
   */
  tolerance = 0;

  snap(
    point: XY,
    regions: ReadonlyArray<SnapTarget>,
    zoom: number,
    lastVertex: XY | null = null,
    exclusion: SnapExclusion | null = null,
  ): SnapResult | null {
    const radius = Math.max(this.snapRadius / zoom, this.tolerance);
    const targets = targetsNear(regions, point, radius, exclusion);

    if (this.snapToVertices) {
      const best = new Nearest(radius);
      for (const region of targets) {
        const moving = movingIndices(region, exclusion);
        const vs = region.vertices;
        for (let k = 0; k < vs.length; k++) {
          if (moving?.has(k)) continue;
          best.offer(point, vs[k]!.x, vs[k]!.y);
        }
      }
      const found = best.result('vertex');
      if (found) return found;
    }
    const steps: [boolean, EdgeVisitor, SnapType][] = [
      [this.snapToMidpoints, midpointOf, 'midpoint'],
      [lastVertex !== null, footOf, 'perpendicular'],
      [this.snapToEdges, nearestOf, 'edge'],
    ];
    for (const [on, visit, type] of steps) {
      if (!on) continue;
      const best = new Nearest(radius);
      scanEdges(targets, exclusion, best, point, lastVertex, visit);
      const found = best.result(type);
      if (found) return found;
    }

    if (this.snapToGrid && this.gridSize > 0) {
      return {
        point: { x: roundToStep(point.x, this.gridSize), y: roundToStep(point.y, this.gridSize) },
        type: 'grid',
      };
    }
    return null;
  }
}
