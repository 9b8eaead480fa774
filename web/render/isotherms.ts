/**
 * Isotherms of a solved field: the straight pieces where each level crosses
 * a linear triangle, shaded from mid grey (low levels) to near white (high),
 * with an optional value label per level. The pieces are extracted once per
 * results and levels, not on every frame.
 */
import type { ModelCamera } from '../model/editor-seams';
import type { Point } from '../model/project';
import { meshedTemperatureRange } from '../engine/meshed-temperature-range';
import { labelDecimals } from './legend';
import { centredLabel, textOnDarkBox } from './overlay-text';

const STROKE_CHUNK = 256;

export interface IsothermSegment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  temperature: number;
}

export interface IsothermTriangle {
  readonly n0: number;
  readonly n1: number;
  readonly n2: number;
}

/** What the isotherms read of the results. */
export interface IsothermField {
  readonly temperatures: ArrayLike<number>;
  readonly mesh: { readonly nodes: readonly Point[]; readonly triangles: readonly IsothermTriangle[] };
}

/**
 * `count` levels evenly inside min..max, neither end included: level i
 * (from 1) is min + i / (count + 1) × (max − min). No levels for a count
 * below 1 or a range that is empty or not finite.
 */
export function isothermLevels(min: number, max: number, count: number): number[] {
  const n = Math.floor(count);
  if (!(n >= 1) || !Number.isFinite(min) || !Number.isFinite(max) || min === max) return [];
  const levels: number[] = [];
  for (let i = 1; i <= n; i++) levels.push(min + (i / (n + 1)) * (max - min));
  return levels;
}

/**
 * For each level in the given order and each triangle in mesh order, the
 * crossings of the edges n0→n1, n1→n2, n2→n0 whose end temperatures lie
 * strictly on opposite sides of the level; two crossings make one segment.
 */
export function isothermSegments(
  nodes: readonly Point[],
  triangles: readonly IsothermTriangle[],
  temperatures: ArrayLike<number>,
  levels: readonly number[],
): IsothermSegment[] {
  // One walk over the triangles fills a list per level: a triangle is
  // crossed only by the levels strictly between its lowest and highest
  // corner, so most levels are passed over with two comparisons. Joined in
  // level order the lists are the level-by-level, triangle-by-triangle order.
  const perLevel: IsothermSegment[][] = levels.map(() => []);
  // The crossings of the triangle being looked at: up to two kept, all counted.
  const xs = [0, 0];
  const ys = [0, 0];
  let found = 0;
  const cross = (ia: number, ta: number, ib: number, tb: number, level: number): void => {
    if (!((ta - level) * (tb - level) < 0)) return;
    const a = nodes[ia];
    const b = nodes[ib];
    if (!a || !b) return;
    const t = (level - ta) / (tb - ta);
    if (found < 2) {
      xs[found] = a.x + t * (b.x - a.x);
      ys[found] = a.y + t * (b.y - a.y);
    }
    found++;
  };
  for (let index = 0; index < triangles.length; index++) {
    const tri = triangles[index]!;
    const { n0, n1, n2 } = tri;
    const t0 = temperatures[n0] as number;
    const t1 = temperatures[n1] as number;
    const t2 = temperatures[n2] as number;
    const lo = t0 < t1 ? (t0 < t2 ? t0 : t2) : t1 < t2 ? t1 : t2;
    const hi = t0 > t1 ? (t0 > t2 ? t0 : t2) : t1 > t2 ? t1 : t2;
    // A corner that is not a number makes both its edges cross nothing, so
    // at most one crossing is left: nothing to join.
    if (!(lo < hi) || t0 !== t0 || t1 !== t1 || t2 !== t2) continue;
    for (let k = 0; k < levels.length; k++) {
      const level = levels[k]!;
      if (!(level > lo && level < hi)) continue;
      found = 0;
      cross(n0, t0, n1, t1, level);
      cross(n1, t1, n2, t2, level);
      cross(n2, t2, n0, t0, level);
      if (found === 2) perLevel[k]!.push({ x1: xs[0]!, y1: ys[0]!, x2: xs[1]!, y2: ys[1]!, temperature: level });
    }
  }
  return perLevel.flat();
}

/** The range isotherms and the automatic colour scale span: the meshed nodes' own. */
const ranges = new WeakMap<object, { min: number; max: number } | null>();

export function fieldRange(field: IsothermField): { min: number; max: number } | null {
  if (ranges.has(field)) return ranges.get(field) ?? null;
  const range = meshedTemperatureRange(field);
  ranges.set(field, range);
  return range;
}

interface LevelPieces {
  level: number;
  segments: IsothermSegment[];
}

const extracted = new WeakMap<object, { key: string; pieces: LevelPieces[] }>();

/** The segments of each level, kept for the results until the levels change. */
export function isothermsByLevel(field: IsothermField, levels: readonly number[]): LevelPieces[] {
  const key = levels.join(',');
  const kept = extracted.get(field);
  if (kept && kept.key === key) return kept.pieces;
  const { nodes, triangles } = field.mesh;
  const pieces = levels.map((level) => ({
    level,
    segments: isothermSegments(nodes, triangles, field.temperatures, [level]),
  }));
  extracted.set(field, { key, pieces });
  return pieces;
}

export class IsothermRenderer {
  render(
    ctx: CanvasRenderingContext2D,
    camera: ModelCamera,
    results: IsothermField,
    count: number,
    showValues = false,
    decimals = 1,
  ): void {
    const range = fieldRange(results);
    if (!range) return;
    const { min: lo, max: hi } = range;
    const levels = isothermLevels(lo, hi, count);
    if (levels.length === 0) return;
    const pieces = isothermsByLevel(results, levels);
    ctx.lineWidth = 1.2;
    for (const { level, segments } of pieces) {
      if (segments.length === 0) continue;
      const c = Math.round(180 + (75 * (level - lo)) / (hi - lo));
      ctx.strokeStyle = `rgba(${c}, ${c}, ${c}, 0.8)`;
      // Stroked in pieces: one path of thousands of wide segments strokes slowly.
      for (let from = 0; from < segments.length; from += STROKE_CHUNK) {
        ctx.beginPath();
        const to = Math.min(segments.length, from + STROKE_CHUNK);
        for (let i = from; i < to; i++) {
          const s = segments[i]!;
          const a = camera.worldToScreen(s.x1, s.y1);
          const b = camera.worldToScreen(s.x2, s.y2);
          ctx.moveTo(a.x, a.y);
          ctx.lineTo(b.x, b.y);
        }
        ctx.stroke();
      }
    }
    if (!showValues) return;
    const places = labelDecimals(decimals);
    const color = textOnDarkBox();
    for (const { level, segments } of pieces) {
      const middle = segments[Math.floor(segments.length / 2)];
      if (!middle) continue;
      const a = camera.worldToScreen(middle.x1, middle.y1);
      const b = camera.worldToScreen(middle.x2, middle.y2);
      centredLabel(ctx, `${level.toFixed(places)}°`, (a.x + b.x) / 2, (a.y + b.y) / 2, {
        font: '9px monospace',
        box: 'rgba(15, 15, 26, 0.7)',
        color,
        padding: 2,
        height: 12,
      });
    }
  }
}
