import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Probe = typeof import('./gpu-probe');

/** A fresh copy of the module, so that each case starts with an empty probe cache. */
async function freshProbe(): Promise<Probe> {
  vi.resetModules();
  return import('./gpu-probe');
}

function fakeGpu(adapters: (object | null)[]): { requestAdapter: ReturnType<typeof vi.fn> } {
  const queue = [...adapters];
  return { requestAdapter: vi.fn(async () => queue.shift() ?? null) };
}

beforeEach(() => {
  vi.unstubAllGlobals();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe('probeWebGPU naming', () => {
  it.each([
    ['an empty record', { info: {} }, 'Unknown GPU'],
    ['only a vendor and a backend', { info: { vendor: 'acme', backend: 'vulkan' } }, 'acme [vulkan]'],
    ['all four fields', { info: { vendor: 'v', architecture: 'a', device: 'd', description: 'x' } }, 'v — a — d — x'],
    [
      'empty fields skipped',
      { info: { vendor: 'google', architecture: 'swiftshader', device: '' } },
      'google — swiftshader',
    ],
    [
      'the older information request when the record names nothing',
      { info: {}, requestAdapterInfo: async () => ({ vendor: 'old', backend: 'd3d12' }) },
      'old [d3d12]',
    ],
    [
      'a failing information request',
      {
        info: { backend: 'metal' },
        requestAdapterInfo: async () => {
          throw new Error('gone');
        },
      },
      'Unknown GPU [metal]',
    ],
  ])('names an adapter with %s', async (_case, adapter, name) => {
    vi.stubGlobal('navigator', { gpu: fakeGpu([adapter]) });
    const { probeWebGPU } = await freshProbe();
    expect(await probeWebGPU()).toEqual({ available: true, adapterName: name });
  });
});

describe('probeWebGPU availability and cache', () => {
  it('falls back to an adapter request without options', async () => {
    const gpu = fakeGpu([null, { info: { vendor: 'low-power' } }]);
    vi.stubGlobal('navigator', { gpu });
    const { probeWebGPU } = await freshProbe();
    expect(await probeWebGPU()).toEqual({ available: true, adapterName: 'low-power' });
    expect(gpu.requestAdapter.mock.calls).toEqual([[{ powerPreference: 'high-performance' }], []]);
  });

  it('answers unavailable without a GPU interface, without an adapter and when the request throws', async () => {
    vi.stubGlobal('navigator', {});
    expect(await (await freshProbe()).probeWebGPU()).toEqual({ available: false });
    vi.stubGlobal('navigator', { gpu: fakeGpu([null, null]) });
    expect(await (await freshProbe()).probeWebGPU()).toEqual({ available: false });
    vi.stubGlobal('navigator', {
      gpu: {
        requestAdapter: async () => {
          throw new Error('blocked');
        },
      },
    });
    expect(await (await freshProbe()).probeWebGPU()).toEqual({ available: false });
  });

  it('keeps its first answer, a negative one included, without asking again', async () => {
    for (const adapters of [[{ info: { vendor: 'acme' } }], [null, null]]) {
      const gpu = fakeGpu(adapters);
      vi.stubGlobal('navigator', { gpu });
      const { probeWebGPU } = await freshProbe();
      const first = await probeWebGPU();
      const calls = gpu.requestAdapter.mock.calls.length;
      expect(await probeWebGPU()).toBe(first);
      expect(gpu.requestAdapter.mock.calls.length).toBe(calls);
    }
  });
});
