// The `Results` record of a solve's final reply, and the preview of a mesh
// reply, whichever form the reply came in; the mesh record goes on as it came.
// The lowest and highest temperature are those of the nodes that belong to a
// triangle: nodes outside every triangle were never solved for.
import type { Results } from '../model/editor-records';
import type { MeshRecord } from '../model/mesh-record';
import type { EngineResults } from './analysis-engine';
import { meshedTemperatureRange } from './meshed-temperature-range';
import type { PackedMeshResultReply, PackedSolveResultReply, SolveResultReply } from './worker-protocol';

/** A mesh preview as the canvas draws it: the mesh and the smallest angle of each triangle. */
export interface MeshPreview {
  mesh: MeshRecord;
  triMinAngles: Float64Array;
}

export function previewFromReply(reply: PackedMeshResultReply): MeshPreview {
  return { mesh: reply.mesh, triMinAngles: reply.triMinAngles };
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
  const heatFluxes = isPacked(reply) ? unpackFluxes(reply.heatFluxes) : reply.heat_fluxes;
  const results: Results = {
    temperatures: reply.temperatures,
    heat_fluxes: heatFluxes,
    u_factor: reply.u_factor,
    min_temp: reply.min_temp,
    max_temp: reply.max_temp,
    total_heat_flow: reply.total_heat_flow,
    mesh: reply.mesh,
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
