// What the page's own GPU interface offers: an adapter and its name. The
// answer is kept for the page's life, a negative one included.

export interface GpuProbeResult {
  available: boolean;
  /** Present only when available. */
  adapterName?: string;
}

let cachedProbe: GpuProbeResult | null = null;

/** The GPU interface of this page, or null when the browser has none. */
function pageGpu(): GPU | null {
  const nav = (globalThis as { navigator?: { gpu?: GPU } }).navigator;
  return nav?.gpu ?? null;
}

/** A high-performance adapter, else any adapter, else null. Throws what the interface throws. */
export async function requestWebGPUAdapter(): Promise<GPUAdapter | null> {
  const gpu = pageGpu();
  if (!gpu) return null;
  return (await gpu.requestAdapter({ powerPreference: 'high-performance' })) ?? (await gpu.requestAdapter());
}

interface AdapterInfoLike {
  vendor?: string;
  architecture?: string;
  device?: string;
  description?: string;
  backend?: string;
}

/** Browsers before the `info` attribute answered through this request. */
interface AdapterWithLegacyInfo {
  info?: AdapterInfoLike;
  requestAdapterInfo?: () => Promise<AdapterInfoLike>;
}

const UNKNOWN_GPU = 'Unknown GPU';

function nameFromInfo(info: AdapterInfoLike | undefined): { name: string | null; backend: string } {
  if (!info) return { name: null, backend: '' };
  const parts = [info.vendor, info.architecture, info.device, info.description].filter(
    (part): part is string => typeof part === 'string' && part !== '',
  );
  return { name: parts.length > 0 ? parts.join(' — ') : null, backend: info.backend ?? '' };
}

/** "Unknown GPU" unless the adapter's information says more; the backend in square brackets. */
export async function describeAdapter(adapter: GPUAdapter): Promise<string> {
  let name = UNKNOWN_GPU;
  let backend = '';
  const withInfo = adapter as unknown as AdapterWithLegacyInfo;
  try {
    const fromInfo = nameFromInfo(withInfo.info);
    if (fromInfo.name) name = fromInfo.name;
    backend = fromInfo.backend;
    if (name === UNKNOWN_GPU && typeof withInfo.requestAdapterInfo === 'function') {
      const fromRequest = nameFromInfo(await withInfo.requestAdapterInfo());
      if (fromRequest.name) name = fromRequest.name;
      backend = fromRequest.backend;
    }
  } catch {
    // Whatever was read before the failure names the adapter.
  }
  return backend === '' ? name : `${name} [${backend}]`;
}

/** Whether the page can solve on its own GPU, and on which adapter. Requests no device. */
export async function probeWebGPU(): Promise<GpuProbeResult> {
  if (cachedProbe) return cachedProbe;
  let result: GpuProbeResult;
  try {
    const adapter = await requestWebGPUAdapter();
    result = adapter ? { available: true, adapterName: await describeAdapter(adapter) } : { available: false };
  } catch {
    result = { available: false };
  }
  cachedProbe = result;
  return result;
}
