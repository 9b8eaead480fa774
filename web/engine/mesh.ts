// The page-side mesher: loads the triangulation module once per thread, turns
// mesh settings into the arguments of `triangulate`, wraps the result with
// its coordinate lookup, and reports mesh quality (computed in the engine).
import { engineLoadError, loadEngineModule } from './engine-module';
import { loadedEngine } from './loaded-engine';
import { unwrapEngineResult } from './errors';
import { triangulate, type OutputPoint, type OutputTriangle } from './triangulate';
import type { MeshQuality, Point } from './worker-protocol';
import { COORDINATE_KEY_DECIMALS, REFINEMENT_VERTEX_BUDGET } from './mesh-settings';

// The worker hands this module over whole as its mesher, the level table included.
export { refinementLevelToEdge } from './mesh-settings';

export const MESHING_UNAVAILABLE = 'Meshing unavailable: triangulation WASM failed to load';

export interface Mesh {
  nodes: OutputPoint[];
  triangles: OutputTriangle[];
  /** Coordinate key (x and y with 8 decimals) to node number. */
  nodeMap: Map<string, number>;
  /** The node at (x, y) by coordinate key; throws "Node not found at (x, y)". */
  getNodeIndex(x: number, y: number): number;
}

// The engine module's own loader loads once per thread; this only says once
// that meshing will be unavailable in this thread.
let failureReported = false;

/** Settles when loading of the triangulation module has ended, either way; never rejects. */
export async function ensureTriangleReady(): Promise<void> {
  const module = await loadEngineModule();
  if (!module && !failureReported) {
    failureReported = true;
    console.warn('triangulation WASM init failed:', engineLoadError());
  }
}

/** toFixed rounds the exact binary value, halves away from zero, as the key requires. */
export function coordinateKey(x: number, y: number): string {
  return `${x.toFixed(COORDINATE_KEY_DECIMALS)},${y.toFixed(COORDINATE_KEY_DECIMALS)}`;
}

/**
 * Meshes the regions (only `vertices` is read; list position = region index).
 * `minEdgeLength` is accepted and has no effect.
 */
export async function generateMesh(
  regions: readonly { vertices: readonly Point[] }[],
  maxEdgeLength: number,
  minEdgeLength = 0,
  minAngle = 20,
  maxArea = 0,
): Promise<Mesh> {
  void minEdgeLength;
  const areaBound = maxArea > 0 ? maxArea : (Math.sqrt(3) / 4) * maxEdgeLength * maxEdgeLength;
  await ensureTriangleReady();
  loadedEngine(MESHING_UNAVAILABLE);
  const result = triangulate(
    regions.map((region) => ({ vertices: region.vertices.map((p) => ({ x: p.x, y: p.y })) })),
    areaBound,
    minAngle,
    REFINEMENT_VERTEX_BUDGET,
  );
  const nodeMap = new Map<string, number>();
  result.nodes.forEach((node, index) => nodeMap.set(coordinateKey(node.x, node.y), index));
  return {
    nodes: result.nodes,
    triangles: result.triangles,
    nodeMap,
    getNodeIndex(x: number, y: number): number {
      const index = nodeMap.get(coordinateKey(x, y));
      if (index === undefined) throw new Error(`Node not found at (${x}, ${y})`);
      return index;
    },
  };
}

function packMesh(
  nodes: readonly Point[],
  triangles: readonly { n0: number; n1: number; n2: number; region_index?: number }[],
): [Float64Array, Uint32Array] {
  const xy = new Float64Array(2 * nodes.length);
  nodes.forEach((p, i) => {
    xy[2 * i] = p.x;
    xy[2 * i + 1] = p.y;
  });
  const corners = new Uint32Array(4 * triangles.length);
  triangles.forEach((t, i) => {
    corners.set([t.n0, t.n1, t.n2, t.region_index ?? 0], 4 * i);
  });
  return [xy, corners];
}

/** Angle figures, aspect ratio and the count of triangles below 20 degrees. */
export function computeMeshQuality(
  nodes: readonly Point[],
  triangles: readonly { n0: number; n1: number; n2: number }[],
): MeshQuality {
  const [xy, corners] = packMesh(nodes, triangles);
  const q = unwrapEngineResult(loadedEngine(MESHING_UNAVAILABLE).computeMeshQuality(xy, corners));
  return {
    minAngle: q.minAngle,
    maxAngle: q.maxAngle,
    avgAngle: q.avgAngle,
    maxAspectRatio: q.maxAspectRatio,
    badTriangles: q.badTriangles,
    totalTriangles: q.totalTriangles,
  };
}

/** The smallest angle of each triangle in degrees, in triangle order. */
export function computeTriMinAngles(
  nodes: readonly Point[],
  triangles: readonly { n0: number; n1: number; n2: number }[],
): number[] {
  const [xy, corners] = packMesh(nodes, triangles);
  return Array.from(unwrapEngineResult(loadedEngine(MESHING_UNAVAILABLE).computeTriMinAngles(xy, corners)).angles);
}
