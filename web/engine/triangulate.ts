// The triangulation module's one operation, with its record shapes: closed
// region outlines in, a refined constrained Delaunay mesh out. The work runs
// in the engine's WebAssembly module, which must have been loaded in this
// thread (see ensureTriangleReady in ../engine/mesh).
import { loadedEngine } from './loaded-engine';
import { unwrapEngineResult } from './errors';

export interface InputPoint {
  x: number;
  y: number;
}

/** A ring, closed implicitly from the last vertex back to the first; other fields are ignored. */
export interface InputRegion {
  vertices: InputPoint[];
}

export interface OutputPoint {
  x: number;
  y: number;
}

/** Counter-clockwise node numbers and the index of the owning region in the caller's list. */
export interface OutputTriangle {
  n0: number;
  n1: number;
  n2: number;
  region_index: number;
}

export interface TriangulateResult {
  nodes: OutputPoint[];
  triangles: OutputTriangle[];
}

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
  const nodes: OutputPoint[] = new Array<OutputPoint>(packed.nodes.length / 2);
  for (let i = 0; i < nodes.length; i++) nodes[i] = { x: packed.nodes[2 * i]!, y: packed.nodes[2 * i + 1]! };
  const triangles: OutputTriangle[] = new Array<OutputTriangle>(packed.triangles.length / 4);
  for (let i = 0; i < triangles.length; i++) {
    const t = packed.triangles;
    triangles[i] = { n0: t[4 * i]!, n1: t[4 * i + 1]!, n2: t[4 * i + 2]!, region_index: t[4 * i + 3]! };
  }
  return { nodes, triangles };
}
