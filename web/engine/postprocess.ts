// Post-processing: from the temperature of every node to the figures the
// program shows (heat fluxes, heat flow, U, extremes, fRsi and its point).
import { meshArrays, type MeshLists } from './assembler';
import { unwrapEngineResult } from './errors';
import { loadedEngine } from './loaded-engine';
import type { CalcBoundaryCondition, CalcMaterial, CalcRegion, Point, RegionTriangle } from './worker-protocol';

export interface HeatFlux {
  qx: number;
  qy: number;
}

/** The results of a calculation; `psi_value` is added by the run pipeline. */
export interface Results {
  /** °C per node, a plain copy of the solution. */
  temperatures: number[];
  /** W/m² per triangle, in mesh order. */
  heat_fluxes: HeatFlux[];
  /** W/(m² K). */
  u_factor: number;
  min_temp: number;
  max_temp: number;
  /** W/m, positive when heat enters the construction from the interior side. */
  total_heat_flow: number;
  mesh: { nodes: Point[]; triangles: RegionTriangle[] };
  frsi: number | null;
  /** mm. */
  frsi_point: Point | null;
  min_interior_surface_temp: number | null;
  psi_value?: number | null;
}

/** The mesh's own lists go into `mesh`. Throws `AssemblyError` only for inputs that break the engine's invariants. */
export function computePostProcess(
  regions: readonly CalcRegion[],
  conditions: readonly CalcBoundaryCondition[],
  materials: readonly CalcMaterial[],
  mesh: { nodes: Point[]; triangles: RegionTriangle[] } & MeshLists,
  temperatures: ArrayLike<number>,
): Results {
  const { nodes, triangles } = meshArrays(mesh);
  const T = temperatures instanceof Float64Array ? temperatures : Float64Array.from(temperatures);
  const r = unwrapEngineResult(loadedEngine().computePostProcess(regions, conditions, materials, nodes, triangles, T));
  const heatFluxes: HeatFlux[] = new Array<HeatFlux>(r.heatFluxes.length / 2);
  for (let i = 0; i < heatFluxes.length; i++)
    heatFluxes[i] = { qx: r.heatFluxes[2 * i]!, qy: r.heatFluxes[2 * i + 1]! };
  return {
    temperatures: Array.from(T),
    heat_fluxes: heatFluxes,
    u_factor: r.u_factor,
    min_temp: r.min_temp,
    max_temp: r.max_temp,
    total_heat_flow: r.total_heat_flow,
    mesh: { nodes: mesh.nodes, triangles: mesh.triangles },
    frsi: r.frsi,
    frsi_point: r.frsi_point,
    min_interior_surface_temp: r.min_interior_surface_temp,
  };
}
