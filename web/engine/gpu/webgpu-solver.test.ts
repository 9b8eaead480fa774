import { afterEach, describe, expect, it, vi } from 'vitest';
import { solveWebGPU } from './webgpu-solver';

afterEach(() => {
  vi.unstubAllGlobals();
});

const noProgress = (): void => undefined;
/** The diagonal system [[4, 0], [0, 2]] with the right-hand side given. */
const diag = (rhs: number[], n = 2) => ({
  values: Float64Array.from([4, 2]),
  colIdx: Int32Array.from([0, 1]),
  rowPtr: Int32Array.from([0, 1, 2]),
  rhs: Float64Array.from(rhs),
  n,
});
const defaults = { maxIterations: 0, tolerance: 0 };

describe('solveWebGPU before any GPU work', () => {
  it('rejects with "No WebGPU adapter available" without a GPU interface or adapter, a zero load included', async () => {
    for (const nav of [{}, { gpu: { requestAdapter: async () => null } }]) {
      vi.stubGlobal('navigator', nav);
      for (const rhs of [
        [1, 1],
        [0, 0],
      ]) {
        await expect(solveWebGPU(diag(rhs), defaults, noProgress)).rejects.toThrow(/^No WebGPU adapter available$/);
      }
    }
  });

  it('answers zeros for a zero load and destroys its device', async () => {
    const device = { destroy: vi.fn() };
    const adapter = { requestDevice: vi.fn(async () => device) };
    vi.stubGlobal('navigator', { gpu: { requestAdapter: async () => adapter } });
    const x = await solveWebGPU(diag([0, 0]), defaults, noProgress);
    expect(Array.from(x)).toEqual([0, 0]);
    expect(x).toBeInstanceOf(Float64Array);
    expect(adapter.requestDevice).toHaveBeenCalledWith();
    expect(device.destroy).toHaveBeenCalledOnce();
  });

  it('refuses a malformed request before asking for an adapter', async () => {
    const requestAdapter = vi.fn(async () => null);
    vi.stubGlobal('navigator', { gpu: { requestAdapter } });
    await expect(solveWebGPU(diag([1]), defaults, noProgress)).rejects.toThrow(
      'WebGPU solver: invalid request: the right-hand side has 1 entries, expected 2',
    );
    expect(requestAdapter).not.toHaveBeenCalled();
  });

  it('rejects with the device request failure', async () => {
    const adapter = {
      requestDevice: async () => {
        throw new Error('out of devices');
      },
    };
    vi.stubGlobal('navigator', { gpu: { requestAdapter: async () => adapter } });
    await expect(solveWebGPU(diag([1, 1]), defaults, noProgress)).rejects.toThrow(
      'WebGPU solver: device request failed: out of devices',
    );
  });
});
