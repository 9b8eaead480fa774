// The triangulation module's one operation, with its record shapes: closed
// region outlines in, a refined constrained Delaunay mesh out. The work runs
// in the engine's WebAssembly module, which must have been loaded in this
// thread (see ensureTriangleReady in ../engine/mesh).
import { loadedEngine } from './loaded-engine';
import { unwrapEngineResult } from './errors';
import type { MeshRecord } from '../model/mesh-record';

export interface InputPoint {
  x: number;
  y: number;
}

/** A ring, closed implicitly from the last vertex back to the first; other fields are ignored. */
export interface InputRegion {
  vertices: InputPoint[];
}

/** The mesh as the module answers it: x, y per node; n0, n1, n2 (counter-clockwise), region index per triangle. */
export type TriangulateResult = MeshRecord;

export const TRIANGULATION_NOT_LOADED = 'Triangulation module is not loaded';

/**
 * Triangulates the regions (their list position is the `region_index` of
 * the result) with the angle bound in degrees, the area bound (none when not
 * greater than 0) and the budget of added vertices (a whole number up to
 * 2,000,000). Only the regions are meshed: every node is a corner of some
 * triangle. Throws an Error with the module's message on failure.
 */
export function triangulate(
  regions: readonly InputRegion[],
  maxArea: number,
  minAngleDeg: number,
  maxAdditionalVertices: number,
): TriangulateResult {
  const module = loadedEngine(TRIANGULATION_NOT_LOADED);
  const packed = unwrapEngineResult(module.triangulate(regions, maxArea, minAngleDeg, maxAdditionalVertices));
  return { nodeXY: packed.nodes, triangleCorners: packed.triangles };
}
