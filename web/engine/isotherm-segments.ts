/**
 * Where the levels of a solved field cross its linear triangles: the
 * straight pieces that the canvas, the sheets and the DXF export draw as
 * isotherms. Plain geometry over the mesh, so every layer above can use it.
 */
import { TRIANGLE_STRIDE, type MeshRecord } from '../model/mesh-record';

export interface IsothermSegment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  temperature: number;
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
  mesh: MeshRecord,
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
  const xy = mesh.nodeXY;
  const nodes = xy.length / 2;
  const corners = mesh.triangleCorners;
  const cross = (ia: number, ta: number, ib: number, tb: number, level: number): void => {
    if (!((ta - level) * (tb - level) < 0)) return;
    if (ia >= nodes || ib >= nodes) return;
    const t = (level - ta) / (tb - ta);
    if (found < 2) {
      const ax = xy[2 * ia]!;
      const ay = xy[2 * ia + 1]!;
      xs[found] = ax + t * (xy[2 * ib]! - ax);
      ys[found] = ay + t * (xy[2 * ib + 1]! - ay);
    }
    found++;
  };
  for (let at = 0; at < corners.length; at += TRIANGLE_STRIDE) {
    const n0 = corners[at]!;
    const n1 = corners[at + 1]!;
    const n2 = corners[at + 2]!;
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
