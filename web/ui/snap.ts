/**
 * The snap engine of the main canvas: a pointer near a vertex, an edge
 * midpoint, the perpendicular foot from the drawing's base point, or an edge
 * takes that point; otherwise the grid. Targets are tried kind by kind in
 * that order, all within one radius of screen pixels.
 */
import type { EditorSnap, SnapExclusion, SnapResult, SnapTarget, SnapType } from '../model/editor-seams';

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

/** The targets left after the exclusion: whole regions excluded are dropped. */
function targetsOf(regions: ReadonlyArray<SnapTarget>, exclusion: SnapExclusion | null | undefined) {
  const excluded = exclusion?.regionIds;
  if (!excluded || excluded.size === 0) return regions;
  return regions.filter((r) => !excluded.has(r.id));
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

/** Calls `visit` for every edge whose two ends are both still targets. */
function forEachEdge(
  regions: ReadonlyArray<SnapTarget>,
  exclusion: SnapExclusion | null | undefined,
  visit: (a: XY, b: XY) => void,
): void {
  for (const region of regions) {
    const vs = region.vertices;
    const n = vs.length;
    const moving = movingIndices(region, exclusion);
    for (let k = 0; k < n; k++) {
      const next = k + 1 === n ? 0 : k + 1;
      if (moving && (moving.has(k) || moving.has(next))) continue;
      visit(vs[k]!, vs[next]!);
    }
  }
}

export class SnapEngine implements EditorSnap {
  gridSize = 5;
  snapToGrid = true;
  readonly snapToVertices = true;
  readonly snapToMidpoints = true;
  readonly snapToEdges = true;
  /** Capture radius in screen pixels. */
  readonly snapRadius = 10;

  snap(
    point: XY,
    regions: ReadonlyArray<SnapTarget>,
    zoom: number,
    lastVertex: XY | null = null,
    exclusion: SnapExclusion | null = null,
  ): SnapResult | null {
    const radius = this.snapRadius / zoom;
    const targets = targetsOf(regions, exclusion);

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

    if (this.snapToMidpoints) {
      const best = new Nearest(radius);
      forEachEdge(targets, exclusion, (a, b) => best.offer(point, (a.x + b.x) / 2, (a.y + b.y) / 2));
      const found = best.result('midpoint');
      if (found) return found;
    }

    if (lastVertex) {
      const best = new Nearest(radius);
      forEachEdge(targets, exclusion, (a, b) => {
        if (Math.hypot(b.x - a.x, b.y - a.y) < DEGENERATE) return;
        const foot = nearestPointOnSegment(lastVertex, a, b);
        if (Math.hypot(foot.x - lastVertex.x, foot.y - lastVertex.y) < DEGENERATE) return;
        best.offer(point, foot.x, foot.y);
      });
      const found = best.result('perpendicular');
      if (found) return found;
    }

    if (this.snapToEdges) {
      const best = new Nearest(radius);
      forEachEdge(targets, exclusion, (a, b) => {
        const near = nearestPointOnSegment(point, a, b);
        best.offer(point, near.x, near.y);
      });
      const found = best.result('edge');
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
