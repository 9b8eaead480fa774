// A minimal, valid `Results` value for tests that only pass results around.
import type { Results } from './results-record';
import { emptyMesh, meshFromLists, type MeshRecord } from './mesh-record';

export function sampleResults(overrides: Partial<Results> = {}): Results {
  return {
    temperatures: new Float64Array(0),
    heat_fluxes: new Float64Array(0),
    u_factor: 1,
    min_temp: 0,
    max_temp: 20,
    total_heat_flow: 0,
    mesh: emptyMesh(),
    frsi: null,
    frsi_point: null,
    min_interior_surface_temp: null,
    ...overrides,
  };
}

/** One triangle over (0, 0), (10, 0) and (0, 10) mm, for results of three nodes. */
export const oneTriangleMesh = (): MeshRecord =>
  meshFromLists(
    [
      { x: 0, y: 0 },
      { x: 10, y: 0 },
      { x: 0, y: 10 },
    ],
    [{ n0: 0, n1: 1, n2: 2 }],
  );
