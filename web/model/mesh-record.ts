// A triangle mesh in the one form it keeps from the engine module that makes
// it to the drawing layers: two typed arrays, as the module answers and reads
// them. Typed arrays cross to and from the analysis worker without an object
// per node, so nothing on the way rebuilds the mesh; readers take a node or a
// triangle through the helpers below.
import type { Point } from './project';

export interface MeshRecord {
  /** x, y per node (mm); the node number is the pair's place. */
  readonly nodeXY: Float64Array;
  /** n0, n1, n2 (counter-clockwise), region index per triangle; the region index is the region's place in the model's list. */
  readonly triangleCorners: Uint32Array;
}

/** Numbers per triangle in `triangleCorners`. */
export const TRIANGLE_STRIDE = 4;

export function nodeCount(mesh: MeshRecord): number {
  return mesh.nodeXY.length / 2;
}

export function triangleCount(mesh: MeshRecord): number {
  return mesh.triangleCorners.length / TRIANGLE_STRIDE;
}

export function nodeX(mesh: MeshRecord, node: number): number {
  return mesh.nodeXY[2 * node]!;
}

export function nodeY(mesh: MeshRecord, node: number): number {
  return mesh.nodeXY[2 * node + 1]!;
}

/** A node as a point record, for readers that take one at a time. */
export function nodeAt(mesh: MeshRecord, node: number): Point {
  return { x: mesh.nodeXY[2 * node]!, y: mesh.nodeXY[2 * node + 1]! };
}

/** The node, or undefined for a number the mesh has no node for (a damaged mesh from elsewhere). */
export function nodeIfAny(mesh: MeshRecord, node: number): Point | undefined {
  return node >= 0 && node < mesh.nodeXY.length / 2 ? nodeAt(mesh, node) : undefined;
}

/** Corner k (0, 1 or 2) of a triangle: a node number. */
export function cornerOf(mesh: MeshRecord, triangle: number, k: 0 | 1 | 2): number {
  return mesh.triangleCorners[TRIANGLE_STRIDE * triangle + k]!;
}

/** The three corners of a triangle. */
export function cornersOf(mesh: MeshRecord, triangle: number): [number, number, number] {
  const c = mesh.triangleCorners;
  const at = TRIANGLE_STRIDE * triangle;
  return [c[at]!, c[at + 1]!, c[at + 2]!];
}

export function regionOf(mesh: MeshRecord, triangle: number): number {
  return mesh.triangleCorners[TRIANGLE_STRIDE * triangle + 3]!;
}

export function emptyMesh(): MeshRecord {
  return { nodeXY: new Float64Array(0), triangleCorners: new Uint32Array(0) };
}

/** The record of a mesh given as lists (a file's lists, a test's fixture); a missing region index is 0. */
export function meshFromLists(
  nodes: readonly Point[],
  triangles: readonly { n0: number; n1: number; n2: number; region_index?: number }[],
): MeshRecord {
  const nodeXY = new Float64Array(2 * nodes.length);
  nodes.forEach((p, i) => {
    nodeXY[2 * i] = p.x;
    nodeXY[2 * i + 1] = p.y;
  });
  const triangleCorners = new Uint32Array(TRIANGLE_STRIDE * triangles.length);
  triangles.forEach((t, i) => {
    triangleCorners.set([t.n0, t.n1, t.n2, t.region_index ?? 0], TRIANGLE_STRIDE * i);
  });
  return { nodeXY, triangleCorners };
}

/** Whether a value is a mesh record (a preview or results from elsewhere may not be). */
export function isMeshRecord(value: unknown): value is MeshRecord {
  if (typeof value !== 'object' || value === null) return false;
  const mesh = value as Partial<MeshRecord>;
  return mesh.nodeXY instanceof Float64Array && mesh.triangleCorners instanceof Uint32Array;
}
