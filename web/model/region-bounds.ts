/**
 * The bounding box of a vertex ring, kept per ring: the project's rings are
 * immutable, so a box stays right for as long as its ring lives. Pointer
 * work uses the boxes to pass over regions far from the pointer, the region
 * layer to pass over regions outside the view.
 */
import { polygonBounds, type Bounds } from './polygon';

interface XY {
  readonly x: number;
  readonly y: number;
}

const cache = new WeakMap<readonly XY[], Readonly<Bounds>>();

export function ringBounds(vertices: readonly XY[]): Readonly<Bounds> {
  const cached = cache.get(vertices);
  if (cached) return cached;
  const bounds = polygonBounds(vertices);
  // A ring that is still being edited in place would make a stale box.
  if (Object.isFrozen(vertices)) cache.set(vertices, bounds);
  return bounds;
}

/** Whether p lies within `reach` of the ring's box (and so may lie within `reach` of the ring). */
export function withinReach(vertices: readonly XY[], p: XY, reach: number): boolean {
  const b = ringBounds(vertices);
  return p.x >= b.minX - reach && p.x <= b.maxX + reach && p.y >= b.minY - reach && p.y <= b.maxY + reach;
}
