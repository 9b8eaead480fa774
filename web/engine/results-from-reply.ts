// The `Results` record of a solve's final reply, and the preview of a mesh
// reply, in the shape their readers take (point and triangle records),
// whichever form the reply came in. The lowest and highest temperature are those of the nodes that
// belong to a triangle: nodes outside every triangle were never solved for.
import type { Results } from '../model/editor-records';
import type { EngineResults } from './analysis-engine';
import { meshedTemperatureRange } from './meshed-temperature-range';
import type {
  MeshTriangle,
  PackedMeshResultReply,
  PackedSolveResultReply,
  Point,
  RegionTriangle,
  SolveResultReply,
} from './worker-protocol';

function unpackNodes(xy: Float64Array): Point[] {
  const nodes: Point[] = new Array<Point>(xy.length / 2);
  for (let i = 0; i < nodes.length; i++) nodes[i] = { x: xy[2 * i]!, y: xy[2 * i + 1]! };
  return nodes;
}

/** A mesh preview as the canvas draws it, from a packed mesh reply. */
export function previewFromReply(reply: PackedMeshResultReply): {
  nodes: Point[];
  triangles: MeshTriangle[];
  triMinAngles: Float64Array;
} {
  const c = reply.triangleCorners;
  const triangles: MeshTriangle[] = new Array<MeshTriangle>(c.length / 3);
  for (let i = 0; i < triangles.length; i++) triangles[i] = { n0: c[3 * i]!, n1: c[3 * i + 1]!, n2: c[3 * i + 2]! };
  return { nodes: unpackNodes(reply.nodeXY), triangles, triMinAngles: reply.triMinAngles };
}

function unpackMesh(reply: PackedSolveResultReply): Results['mesh'] {
  const nodes = unpackNodes(reply.nodeXY);
  const c = reply.triangleCorners;
  const triangles: RegionTriangle[] = new Array<RegionTriangle>(c.length / 4);
  for (let i = 0; i < triangles.length; i++) {
    triangles[i] = { n0: c[4 * i]!, n1: c[4 * i + 1]!, n2: c[4 * i + 2]!, region_index: c[4 * i + 3]! };
  }
  return { nodes, triangles };
}

function unpackFluxes(packed: Float64Array): { qx: number; qy: number }[] {
  const fluxes = new Array<{ qx: number; qy: number }>(packed.length / 2);
  for (let i = 0; i < fluxes.length; i++) fluxes[i] = { qx: packed[2 * i]!, qy: packed[2 * i + 1]! };
  return fluxes;
}

function isPacked(reply: SolveResultReply | PackedSolveResultReply | EngineResults): reply is PackedSolveResultReply {
  return 'type' in reply && reply.type === 'packed-solve-result';
}

/**
 * `psi_value` is left null: the caller adds it. The one way to results, from
 * a worker's reply (packed or not) or from an analysis run in place.
 */
export function resultsFromReply(reply: SolveResultReply | PackedSolveResultReply | EngineResults): Results {
  const lists = isPacked(reply)
    ? { heat_fluxes: unpackFluxes(reply.heatFluxes), mesh: unpackMesh(reply) }
    : { heat_fluxes: reply.heat_fluxes, mesh: reply.mesh };
  const results: Results = {
    temperatures: reply.temperatures,
    heat_fluxes: lists.heat_fluxes,
    u_factor: reply.u_factor,
    min_temp: reply.min_temp,
    max_temp: reply.max_temp,
    total_heat_flow: reply.total_heat_flow,
    mesh: lists.mesh,
    frsi: reply.frsi ?? null,
    frsi_point: reply.frsi_point ?? null,
    min_interior_surface_temp: reply.min_interior_surface_temp ?? null,
    psi_value: null,
  };
  const range = meshedTemperatureRange(results);
  if (range) {
    results.min_temp = range.min;
    results.max_temp = range.max;
  }
  return results;
}
