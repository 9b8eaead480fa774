// The analysis records the editor keeps for others without reading them
// itself: the results of a run and the preview mesh.

import type { MeshRecord } from './mesh-record';
import type { Point } from './project';

/** A solved run's results (temperatures, fluxes, U, fRsi, mesh, psi), as computed or read from a file. */
export interface Results {
  temperatures: ArrayLike<number>;
  heat_fluxes: { qx: number; qy: number }[];
  u_factor: number | null;
  min_temp: number | null;
  max_temp: number | null;
  total_heat_flow: number | null;
  mesh: MeshRecord;
  frsi: number | null;
  frsi_point: Point | null;
  min_interior_surface_temp: number | null;
  /** Added by the run pipeline; absent or null when there is none. */
  psi_value?: number | null;
}

/** The mesh shown by a mesh preview. */
export type PreviewMesh = object;
