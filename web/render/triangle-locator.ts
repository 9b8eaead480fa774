/**
 * Finds the triangle under a model point through a uniform grid of buckets
 * over the mesh, built once per results, so the probe answers a pointer move
 * without walking every triangle. The answer is the one a walk in mesh order
 * would give: the first triangle, by index, whose barycentric weights lie
 * within a small tolerance of the triangle.
 */
import { cornersOf, nodeAt, nodeIfAny, triangleCount, type MeshRecord } from '../model/mesh-record';
import type { Point } from '../model/project';
import type { IsothermField } from './isotherms';

const TOLERANCE = 0.001;

export interface TriangleLocator {
  /** Interpolated temperature at the point, or null outside the mesh. */
  temperatureAt(point: Point): number | null;
}

/**
 * The linear interpolation inside triangle (P0, P1, P2) with weights u
 * towards P2 and v towards P1, or null when the point lies outside (beyond
 * the tolerance) or the triangle is degenerate.
 */
export function barycentricTemperature(
  p: Point,
  p0: Point,
  p1: Point,
  p2: Point,
  t0: number,
  t1: number,
  t2: number,
): number | null {
  const ax = p2.x - p0.x;
  const ay = p2.y - p0.y;
  const bx = p1.x - p0.x;
  const by = p1.y - p0.y;
  const cx = p.x - p0.x;
  const cy = p.y - p0.y;
  const aa = ax * ax + ay * ay;
  const ab = ax * bx + ay * by;
  const ac = ax * cx + ay * cy;
  const bb = bx * bx + by * by;
  const bc = bx * cx + by * cy;
  const k = 1 / (aa * bb - ab * ab);
  const u = (bb * ac - ab * bc) * k;
  const v = (aa * bc - ab * ac) * k;
  // A degenerate triangle gives weights that are not numbers or infinite: never an answer.
  if (!Number.isFinite(u) || !Number.isFinite(v)) return null;
  if (u >= -TOLERANCE && v >= -TOLERANCE && u + v <= 1 + TOLERANCE) return t0 + u * (t2 - t0) + v * (t1 - t0);
  return null;
}

/** The box around every node; an empty mesh gives an empty box (min above max). */
function nodeBounds(mesh: MeshRecord): { minX: number; minY: number; maxX: number; maxY: number } {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const xy = mesh.nodeXY;
  for (let i = 0; i < xy.length; i += 2) {
    const x = xy[i]!;
    const y = xy[i + 1]!;
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  return { minX, minY, maxX, maxY };
}

export function buildTriangleLocator(field: IsothermField): TriangleLocator {
  const mesh = field.mesh;
  const temperatures = field.temperatures;
  const { minX, minY, maxX, maxY } = nodeBounds(mesh);
  const count = triangleCount(mesh);
  if (count === 0 || !(minX <= maxX) || !(minY <= maxY)) return { temperatureAt: () => null };
  // About one triangle per bucket, in a grid of the mesh's proportions.
  const w = Math.max(maxX - minX, 1e-9);
  const h = Math.max(maxY - minY, 1e-9);
  const cells = Math.max(1, Math.min(count, 1 << 20));
  const cols = Math.max(1, Math.min(4096, Math.round(Math.sqrt((cells * w) / h))));
  const rows = Math.max(1, Math.min(4096, Math.round(cells / cols)));
  const cellW = w / cols;
  const cellH = h / rows;
  const colOf = (x: number): number => Math.min(cols - 1, Math.max(0, Math.floor((x - minX) / cellW)));
  const rowOf = (y: number): number => Math.min(rows - 1, Math.max(0, Math.floor((y - minY) / cellH)));

  // Two passes (count, then fill) into one flat list per bucket, triangles ascending.
  const bucketOf = (t: number, visit: (cell: number) => void): void => {
    const [a, b, c] = cornersOf(mesh, t).map((n) => nodeIfAny(mesh, n));
    if (!a || !b || !c) return;
    const x0 = Math.min(a.x, b.x, c.x);
    const x1 = Math.max(a.x, b.x, c.x);
    const y0 = Math.min(a.y, b.y, c.y);
    const y1 = Math.max(a.y, b.y, c.y);
    // The tolerance lets a point slightly outside answer: widen the box to match.
    const grow = 2 * TOLERANCE * Math.max(x1 - x0, y1 - y0);
    const c0 = colOf(x0 - grow);
    const c1 = colOf(x1 + grow);
    const r0 = rowOf(y0 - grow);
    const r1 = rowOf(y1 + grow);
    for (let r = r0; r <= r1; r++) for (let col = c0; col <= c1; col++) visit(r * cols + col);
  };
  const starts = new Uint32Array(cols * rows + 1);
  for (let t = 0; t < count; t++) bucketOf(t, (cell) => starts[cell + 1]!++);
  for (let i = 1; i < starts.length; i++) starts[i] = starts[i]! + starts[i - 1]!;
  const fill = starts.slice(0, cols * rows);
  const list = new Uint32Array(starts[cols * rows]!);
  for (let t = 0; t < count; t++) bucketOf(t, (cell) => (list[fill[cell]!++] = t));

  return {
    temperatureAt(p: Point): number | null {
      if (!(p.x >= minX - cellW && p.x <= maxX + cellW && p.y >= minY - cellH && p.y <= maxY + cellH)) return null;
      const cell = rowOf(p.y) * cols + colOf(p.x);
      for (let i = starts[cell]!; i < starts[cell + 1]!; i++) {
        const [n0, n1, n2] = cornersOf(mesh, list[i]!);
        const answer = barycentricTemperature(
          p,
          nodeAt(mesh, n0),
          nodeAt(mesh, n1),
          nodeAt(mesh, n2),
          temperatures[n0] as number,
          temperatures[n1] as number,
          temperatures[n2] as number,
        );
        if (answer !== null) return answer;
      }
      return null;
    },
  };
}

const locators = new WeakMap<object, TriangleLocator>();

/** The interpolated temperature of the results at a model point, or null outside the mesh. */
export function interpolateTemperature(field: IsothermField | null, point: Point): number | null {
  if (!field) return null;
  let locator = locators.get(field);
  if (!locator) {
    locator = buildTriangleLocator(field);
    locators.set(field, locator);
  }
  return locator.temperatureAt(point);
}
