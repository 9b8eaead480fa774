// The GPU the self-validation solves on: the page's own WebGPU adapter where
// the browser offers one, else the desktop host's native GPU solver (the
// desktop's web view has no WebGPU). Neither: no adapter, and a GPU solve
// fails as the page's GPU solver does without one.
import { probeWebGPU } from '../engine/gpu/gpu-probe';
import { probeNativeGPU, solveNativeGPU } from '../engine/gpu/native-gpu';
import { NO_WEBGPU_ADAPTER, solveWebGPU } from '../engine/gpu/webgpu-solver';
import type { ValidationGpu } from './validation';
import type { GpuSolve } from '../engine/linear-system';

/** Where a GPU solve of the validation runs: the page's WebGPU, the host's native solver, or nowhere. */
export type GpuRoad = 'webgpu' | 'native' | 'none';

export interface GpuRoads {
  probeWebGPU: () => Promise<{ available: boolean }>;
  probeNativeGPU: () => Promise<{ available: boolean }>;
  solveWebGPU: GpuSolve;
  solveNativeGPU: GpuSolve;
}

const pageRoads: GpuRoads = { probeWebGPU, probeNativeGPU, solveWebGPU, solveNativeGPU };

/** The validation's GPU, with the road it takes for the dialog to name. */
export interface PageValidationGpu extends ValidationGpu {
  road(): Promise<GpuRoad>;
}

/** The validation's GPU on the roads given (the page's own by default); the road is found once. */
export function pageValidationGpu(roads: GpuRoads = pageRoads): PageValidationGpu {
  let road: Promise<GpuRoad> | null = null;
  const findRoad = (): Promise<GpuRoad> =>
    (road ??= (async (): Promise<GpuRoad> => {
      if ((await roads.probeWebGPU()).available) return 'webgpu';
      if ((await roads.probeNativeGPU()).available) return 'native';
      return 'none';
    })());
  return {
    road: findRoad,
    probeWebGPU: async () => ({ available: (await findRoad()) !== 'none' }),
    solveWebGPU: async (system, limits, onProgress) => {
      const chosen = await findRoad();
      if (chosen === 'webgpu') return roads.solveWebGPU(system, limits, onProgress);
      if (chosen === 'native') return roads.solveNativeGPU(system, limits, onProgress);
      throw new Error(NO_WEBGPU_ADAPTER);
    },
  };
}
