// The page's WebGPU solver against the processor conjugate gradient of the
// engine module, in headless Chromium with its WebGPU adapter (SwiftShader, a
// processor device here: the ratios matter, not the absolute figures).
// For 2-D conduction grids of about 10k, 100k and 1M unknowns it reports:
//  - WebGPU: device request; set-up, the whole run of a single iteration
//    (packing, buffers, pipelines, bind groups, one batch's round trip, the
//    read-back and the host's residual check); time per iteration from runs
//    of 1 and 1 + K iterations on one device;
//  - processor CG (engine solveCG): time per iteration from runs of K1 and K2
//    iterations.
// Usage: node scripts/bench-webgpu.mjs (needs `make wasm` first).
/* global fetch, navigator, performance -- the benchmark bodies run in the page */
import { startBenchBrowser } from './bench-browser.mjs';

const { launchBrowser, openPage, closeServer } = await startBenchBrowser();

const SIZES = [
  // The processor runs stay below the iteration count at which the residual
  // reaches rounding level (the CG then stops with a breakdown).
  { label: '10k', side: 100, gpuK: 100, cpuK: [20, 220] },
  { label: '100k', side: 317, gpuK: 20, cpuK: [20, 320] },
  { label: '1M', side: 1000, gpuK: 6, cpuK: [5, 65] },
];

// In the page: one size, both solvers.
async function benchSize({ side, gpuK, cpuK }) {
  const [{ loadEngineModule, provideEngineWasmBinary }, { solveCG }, { runWebGPUCG }] = await Promise.all([
    import('/engine/engine-module.ts'),
    import('/engine/solvers.ts'),
    import('/engine/gpu/webgpu-solver.ts'),
  ]);
  provideEngineWasmBinary(new Uint8Array(await (await fetch('/assets/korvel_engine.wasm')).arrayBuffer()));
  if (!(await loadEngineModule())) throw new Error('engine module not loaded');

  // 5-point conduction grid, films on the left (20 °C) and right (−10 °C) sides.
  const n = side * side;
  const rowPtr = new Int32Array(n + 1);
  const colIdx = new Int32Array(5 * n);
  const values = new Float64Array(5 * n);
  const rhs = new Float64Array(n);
  let nnz = 0;
  for (let j = 0; j < side; j++) {
    for (let i = 0; i < side; i++) {
      const row = j * side + i;
      let diag = 0;
      const entries = [];
      if (j > 0) entries.push(row - side);
      if (i > 0) entries.push(row - 1);
      entries.push(row);
      if (i + 1 < side) entries.push(row + 1);
      if (j + 1 < side) entries.push(row + side);
      for (const c of entries) {
        if (c === row) continue;
        diag += 1;
      }
      if (i === 0) {
        diag += 0.5;
        rhs[row] = 10;
      }
      if (i === side - 1) {
        diag += 1.25;
        rhs[row] = -12.5;
      }
      for (const c of entries) {
        colIdx[nnz] = c;
        values[nnz] = c === row ? diag : -1;
        nnz++;
      }
      rowPtr[row + 1] = nnz;
    }
  }
  const csr = { values: values.slice(0, nnz), colIdx: colIdx.slice(0, nnz), rowPtr };

  const time = async (work) => {
    const start = performance.now();
    let failure = null;
    try {
      await work();
    } catch (error) {
      failure = error instanceof Error ? error.message : String(error);
    }
    return { ms: performance.now() - start, failure };
  };

  // Processor CG: a tolerance it cannot reach, so it runs to the cap (and reports that).
  await time(() => solveCG(csr.values, csr.colIdx, csr.rowPtr, rhs, n, cpuK[0], 1e-300)); // warm-up
  const cpu1 = await time(() => solveCG(csr.values, csr.colIdx, csr.rowPtr, rhs, n, cpuK[0], 1e-300));
  const cpu2 = await time(() => solveCG(csr.values, csr.colIdx, csr.rowPtr, rhs, n, cpuK[1], 1e-300));
  const cpuPerIteration = (cpu2.ms - cpu1.ms) / (cpuK[1] - cpuK[0]);
  const cpuFailures = [cpu1.failure, cpu2.failure].filter((f) => f && !/did not converge/.test(f));

  const deviceStart = performance.now();
  const adapter = await navigator.gpu.requestAdapter({ powerPreference: 'high-performance' });
  const device = await adapter.requestDevice();
  const deviceMs = performance.now() - deviceStart;
  const gpuRun = (iterations) =>
    time(() => runWebGPUCG(device, { ...csr, rhs, n }, { maxIterations: iterations, tolerance: 1e-30 }, () => {}));
  await gpuRun(1); // shader compilation caches warm up
  const gpu1 = await gpuRun(1);
  const gpu2 = await gpuRun(1 + gpuK);
  device.destroy();
  const gpuPerIteration = (gpu2.ms - gpu1.ms) / gpuK;
  return {
    n,
    nnz,
    deviceMs,
    gpuSetupMs: gpu1.ms,
    gpuPerIteration,
    cpuPerIteration,
    failures: [gpu1.failure, gpu2.failure]
      .filter((f) => f && !/did not reduce the residual/.test(f))
      .concat(cpuFailures),
  };
}

const fmt = (x) => (x >= 100 ? x.toFixed(0) : x >= 1 ? x.toFixed(1) : x.toFixed(3));
let status = 0;
const context = await launchBrowser({ webgpu: true });
try {
  const { page } = await openPage(context);
  const hasAdapter = await page.evaluate(async () => Boolean(await navigator.gpu?.requestAdapter()));
  if (!hasAdapter) throw new Error('no WebGPU adapter in this browser');
  console.log('WebGPU double-single CG against the processor CG (engine solveCG), Chromium, SwiftShader adapter');
  console.log(
    'unknowns   nnz        device ms  GPU set-up ms  GPU ms/iter  CPU ms/iter  GPU/CPU per iter  GPU set-up in CPU iterations',
  );
  for (const size of SIZES) {
    const r = await page.evaluate(benchSize, size);
    if (r.failures.length) {
      status = 1;
      console.log(`${size.label}: a run failed: ${r.failures.join('; ')}`);
    }
    console.log(
      [
        String(r.n).padEnd(10),
        String(r.nnz).padEnd(10),
        fmt(r.deviceMs).padStart(9),
        fmt(r.gpuSetupMs).padStart(14),
        fmt(r.gpuPerIteration).padStart(12),
        fmt(r.cpuPerIteration).padStart(12),
        fmt(r.gpuPerIteration / r.cpuPerIteration).padStart(17),
        fmt(r.gpuSetupMs / r.cpuPerIteration).padStart(29),
      ].join(' '),
    );
  }
} catch (error) {
  status = 1;
  console.error(`bench-webgpu: ${error instanceof Error ? error.message : error}`);
} finally {
  await context.close();
  await closeServer();
}
process.exit(status);
