// The smallest calculated field the drawers' tests are drawn with.
import { meshFromLists } from '../model/mesh-record';
import type { Point } from '../model/project';
import { packedFluxes, type Results } from '../model/results-record';

/** Two triangles over a square of `side` mm from 0 °C to 20 °C, its fRsi 0.8 found at `frsiPoint`. */
export function twoTriangleResults(side: number, frsiPoint: Point): Results {
  return {
    temperatures: Float64Array.from([0, 10, 20, 10]),
    heat_fluxes: packedFluxes([
      { qx: 1, qy: 0 },
      { qx: 1, qy: 0 },
    ]),
    u_factor: 1,
    min_temp: 0,
    max_temp: 20,
    total_heat_flow: 1,
    mesh: meshFromLists(
      [
        { x: 0, y: 0 },
        { x: side, y: 0 },
        { x: side, y: side },
        { x: 0, y: side },
      ],
      [
        { n0: 0, n1: 1, n2: 2, region_index: 0 },
        { n0: 0, n1: 2, n2: 3, region_index: 0 },
      ],
    ),
    frsi: 0.8,
    frsi_point: frsiPoint,
    min_interior_surface_temp: 15,
  };
}
