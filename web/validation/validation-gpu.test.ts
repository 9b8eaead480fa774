import { describe, expect, it, vi } from 'vitest';
import { pageValidationGpu, type GpuRoads } from './validation-gpu';

const solution = (n: number, value: number): Promise<Float64Array> => Promise.resolve(new Float64Array(n).fill(value));

function roads(webgpu: boolean, native: boolean): GpuRoads & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    probeWebGPU: () => Promise.resolve({ available: webgpu }),
    probeNativeGPU: () => Promise.resolve({ available: native }),
    solveWebGPU: (system) => (calls.push('webgpu'), solution(system.n, 1)),
    solveNativeGPU: (system) => (calls.push('native'), solution(system.n, 2)),
  };
}

const solve = (gpu: ReturnType<typeof pageValidationGpu>) =>
  gpu.solveWebGPU(
    {
      values: new Float64Array(1),
      colIdx: new Int32Array(1),
      rowPtr: new Int32Array(2),
      rhs: new Float64Array(1),
      n: 1,
    },
    { maxIterations: 10, tolerance: 1e-10 },
    () => {},
  );

describe('the validation GPU', () => {
  it.each([
    ['a browser with an adapter', true, false, true, 'webgpu'],
    ['the desktop, whose web view has none, with a native GPU', false, true, true, 'native'],
    ["either, the page's own adapter first", true, true, true, 'webgpu'],
  ])('solves on %s', async (_, webgpu, native, available, road) => {
    const given = roads(webgpu, native);
    const gpu = pageValidationGpu(given);
    expect((await gpu.probeWebGPU()).available).toBe(available);
    await solve(gpu);
    expect(given.calls).toEqual([road]);
  });

  it('without either, reports no adapter and fails a GPU solve with the GPU solver text', async () => {
    const given = roads(false, false);
    const gpu = pageValidationGpu(given);
    expect((await gpu.probeWebGPU()).available).toBe(false);
    await expect(solve(gpu)).rejects.toThrow('No WebGPU adapter available');
    expect(given.calls).toEqual([]);
  });

  it('probes once', async () => {
    const given = roads(false, true);
    const probe = vi.spyOn(given, 'probeNativeGPU');
    const gpu = pageValidationGpu(given);
    await gpu.probeWebGPU();
    await solve(gpu);
    await solve(gpu);
    expect(probe).toHaveBeenCalledTimes(1);
  });
});
