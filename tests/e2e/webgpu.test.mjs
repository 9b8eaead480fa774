// The page's double-single conjugate gradient on a real WebGPU device (the
// SwiftShader adapter of headless Chromium), the probes, and the native road
// against a stand-in bridge.
/* global fetch, navigator, window, GPUBufferUsage, GPUMapMode -- the callbacks of page.evaluate run in the page */
import assert from 'node:assert/strict';
import { test as base } from './fixtures.mjs';

// ---- systems, built in Node and handed to the page as plain arrays ----

function csrFromRows(rows) {
  const rowPtr = [0];
  const colIdx = [];
  const values = [];
  for (const row of rows) {
    for (const [c, v] of [...row.entries()].sort((a, b) => a[0] - b[0])) {
      colIdx.push(c);
      values.push(v);
    }
    rowPtr.push(colIdx.length);
  }
  return { values, colIdx, rowPtr };
}

/** A wall of `n` nodes through its thickness, films on both faces (20 °C inside, −10 °C outside). */
function wall1D(n, { k = 0.8, thickness = 0.3, hi = 7.7, he = 25 } = {}) {
  const rows = Array.from({ length: n }, () => new Map());
  const g = k / (thickness / (n - 1));
  for (let i = 0; i + 1 < n; i++) {
    rows[i].set(i, (rows[i].get(i) ?? 0) + g);
    rows[i + 1].set(i + 1, (rows[i + 1].get(i + 1) ?? 0) + g);
    rows[i].set(i + 1, -g);
    rows[i + 1].set(i, -g);
  }
  const rhs = new Array(n).fill(0);
  rows[0].set(0, rows[0].get(0) + hi);
  rhs[0] = hi * 20;
  rows[n - 1].set(n - 1, rows[n - 1].get(n - 1) + he);
  rhs[n - 1] = he * -10;
  return { ...csrFromRows(rows), rhs, n };
}

/** A 5-point conductance grid with film terms along the left (warm) and right (cold) sides. */
function grid2D(nx, ny, { k = 1.3, h = 10 } = {}) {
  const n = nx * ny;
  const rows = Array.from({ length: n }, () => new Map());
  const rhs = new Array(n).fill(0);
  const id = (i, j) => j * nx + i;
  const link = (a, b, g) => {
    rows[a].set(a, (rows[a].get(a) ?? 0) + g);
    rows[b].set(b, (rows[b].get(b) ?? 0) + g);
    rows[a].set(b, (rows[a].get(b) ?? 0) - g);
    rows[b].set(a, (rows[b].get(a) ?? 0) - g);
  };
  for (let j = 0; j < ny; j++) {
    for (let i = 0; i < nx; i++) {
      if (i + 1 < nx) link(id(i, j), id(i + 1, j), k * (1 + 0.5 * Math.sin(i + j)));
      if (j + 1 < ny) link(id(i, j), id(i, j + 1), k);
    }
    const left = id(0, j);
    const right = id(nx - 1, j);
    rows[left].set(left, rows[left].get(left) + h * 0.01);
    rhs[left] += h * 0.01 * 20;
    rows[right].set(right, rows[right].get(right) + h * 0.025);
    rhs[right] += h * 0.025 * -5;
  }
  return { ...csrFromRows(rows), rhs, n };
}

/**
 * A plate with films on its faces at every node and a warm left edge: more
 * than 65,536 unknowns (so the partial sums of over 256 workgroups are
 * folded) that converge in a hundred-odd iterations.
 */
function filmPlate(nx, ny, { k = 1, face = 1 } = {}) {
  const n = nx * ny;
  const rows = Array.from({ length: n }, () => new Map());
  const rhs = new Array(n).fill(0);
  const id = (i, j) => j * nx + i;
  const add = (a, b, v) => rows[a].set(b, (rows[a].get(b) ?? 0) + v);
  const link = (a, b) => {
    add(a, a, k);
    add(b, b, k);
    add(a, b, -k);
    add(b, a, -k);
  };
  for (let j = 0; j < ny; j++) {
    for (let i = 0; i < nx; i++) {
      const a = id(i, j);
      if (i + 1 < nx) link(a, id(i + 1, j));
      if (j + 1 < ny) link(a, id(i, j + 1));
      add(a, a, face);
      rhs[a] += face * (i === 0 ? 20 : -5 + 0.001 * j);
    }
  }
  return { ...csrFromRows(rows), rhs, n };
}

/** Conjugate gradient in 64 bits, far past any GPU tolerance: the reference answer. */
function referenceSolve({ values, colIdx, rowPtr, rhs, n }) {
  const x = new Float64Array(n);
  const r = Float64Array.from(rhs);
  const p = Float64Array.from(rhs);
  const ap = new Float64Array(n);
  let rs = r.reduce((s, v) => s + v * v, 0);
  const stop = rs * 1e-30;
  for (let it = 0; it < 20 * n && rs > stop; it++) {
    for (let i = 0; i < n; i++) {
      let s = 0;
      for (let j = rowPtr[i]; j < rowPtr[i + 1]; j++) s += values[j] * p[colIdx[j]];
      ap[i] = s;
    }
    let pap = 0;
    for (let i = 0; i < n; i++) pap += p[i] * ap[i];
    const alpha = rs / pap;
    let rsNew = 0;
    for (let i = 0; i < n; i++) {
      x[i] += alpha * p[i];
      r[i] -= alpha * ap[i];
      rsNew += r[i] * r[i];
    }
    const beta = rsNew / rs;
    rs = rsNew;
    for (let i = 0; i < n; i++) p[i] = r[i] + beta * p[i];
  }
  return x;
}

function residualNorm({ values, colIdx, rowPtr, rhs, n }, x) {
  let sum = 0;
  for (let i = 0; i < n; i++) {
    let ax = 0;
    for (let j = rowPtr[i]; j < rowPtr[i + 1]; j++) ax += values[j] * x[colIdx[j]];
    sum += (rhs[i] - ax) ** 2;
  }
  return Math.sqrt(sum);
}

function relativeError(x, ref) {
  let num = 0;
  let den = 0;
  for (let i = 0; i < ref.length; i++) {
    num += (x[i] - ref[i]) ** 2;
    den += ref[i] ** 2;
  }
  return Math.sqrt(num / den);
}

// ---- page-side runners ----

/** Runs solveWebGPU in the page; answers {ok, x, progress} or {ok: false, message}. */
function solveInPage(page, system, maxIter = 0, tol = 1e-10) {
  return page.evaluate(
    async ({ system, maxIter, tol }) => {
      const { solveWebGPU } = await window.korvelModule('/engine/gpu/webgpu-solver.ts');
      const progress = [];
      try {
        const x = await solveWebGPU(
          {
            values: Float64Array.from(system.values),
            colIdx: Int32Array.from(system.colIdx),
            rowPtr: Int32Array.from(system.rowPtr),
            rhs: Float64Array.from(system.rhs),
            n: system.n,
          },
          { maxIterations: maxIter, tolerance: tol },
          (done, cap) => progress.push([done, cap]),
        );
        return { ok: true, x: Array.from(x), isFloat64: x instanceof Float64Array, progress };
      } catch (error) {
        return { ok: false, message: error instanceof Error ? error.message : `string: ${error}`, progress };
      }
    },
    { system, maxIter, tol },
  );
}

/**
 * `page` is the test page on a browser with the software WebGPU adapter;
 * it leaves no console error behind (a missing favicon's 404 aside).
 */
const test = base.extend({
  page: async ({ testPage, consoleErrors }, use) => {
    await use(testPage);
    assert.deepEqual(
      consoleErrors.filter((text) => !text.includes('404')),
      [],
    );
  },
});
test.use({ webgpu: true });

test('the prelude is exact on the device: two_sum, two_prod and double-single products and quotients', async ({
  page,
}) => {
  const cases = [];
  let seed = 12345;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  for (let i = 0; i < 200; i++) {
    const a = (random() - 0.5) * 10 ** Math.floor(random() * 12 - 6);
    const b = (random() - 0.5) * 10 ** Math.floor(random() * 12 - 6);
    cases.push([a, b]);
  }
  // Products whose error term needs all 24 bits of both operands.
  cases.push([1 + 2 ** -23, 1 + 2 ** -23], [16777215, 16777213], [0.1, 0.3], [1 / 3, 3], [-7.123456e5, 1.25e-3]);
  const out = await page.evaluate(async (cases) => {
    const { DS_PRELUDE, withWorkgroupSize } = await window.korvelModule('/engine/gpu/wgsl-kernels.ts');
    const { packDoubleSingle } = await window.korvelModule('/engine/gpu/double-single.ts');
    const adapter = await navigator.gpu.requestAdapter();
    const device = await adapter.requestDevice();
    const code = withWorkgroupSize(`${DS_PRELUDE}
      @group(0) @binding(0) var<storage, read> input: array<vec4<f32>>;
      @group(0) @binding(1) var<storage, read_write> output: array<vec4<f32>>;
      @compute @workgroup_size(64)
      fn main(@builtin(global_invocation_id) gid: vec3<u32>) {
        let i = gid.x;
        if (i >= arrayLength(&input)) { return; }
        let a = input[i].xy;
        let b = input[i].zw;
        output[4u * i] = vec4<f32>(two_sum(a.x, b.x), two_prod(a.x, b.x));
        output[4u * i + 1u] = vec4<f32>(ds_add(a, b), ds_mul(a, b));
        output[4u * i + 2u] = vec4<f32>(ds_div(a, b), fma(a.x, b.x, -(a.x * b.x)), 0.0);
        let a_larger = abs(a.x) >= abs(b.x);
        output[4u * i + 3u] = vec4<f32>(quick_two_sum(select(b.x, a.x, a_larger), select(a.x, b.x, a_larger)), 0.0, 0.0);
      }`);
    const input = new Float32Array(4 * cases.length);
    cases.forEach(([a, b], i) => {
      input.set(packDoubleSingle([a]), 4 * i);
      input.set(packDoubleSingle([b]), 4 * i + 2);
    });
    const inBuf = device.createBuffer({
      size: input.byteLength,
      usage: GPUBufferUsage.STORAGE | GPUBufferUsage.COPY_DST,
    });
    device.queue.writeBuffer(inBuf, 0, input);
    const outBuf = device.createBuffer({
      size: 4 * input.byteLength,
      usage: GPUBufferUsage.STORAGE | GPUBufferUsage.COPY_SRC,
    });
    const readBuf = device.createBuffer({
      size: 4 * input.byteLength,
      usage: GPUBufferUsage.MAP_READ | GPUBufferUsage.COPY_DST,
    });
    const module = device.createShaderModule({ code });
    const pipeline = device.createComputePipeline({ layout: 'auto', compute: { module, entryPoint: 'main' } });
    const bindGroup = device.createBindGroup({
      layout: pipeline.getBindGroupLayout(0),
      entries: [
        { binding: 0, resource: { buffer: inBuf } },
        { binding: 1, resource: { buffer: outBuf } },
      ],
    });
    const encoder = device.createCommandEncoder();
    const pass = encoder.beginComputePass();
    pass.setPipeline(pipeline);
    pass.setBindGroup(0, bindGroup);
    pass.dispatchWorkgroups(Math.ceil(cases.length / 64));
    pass.end();
    encoder.copyBufferToBuffer(outBuf, 0, readBuf, 0, readBuf.size);
    device.queue.submit([encoder.finish()]);
    await readBuf.mapAsync(GPUMapMode.READ);
    const result = Array.from(new Float32Array(readBuf.getMappedRange()));
    device.destroy();
    return { input: Array.from(input), result };
  }, cases);

  let fmaExact = 0;
  for (let i = 0; i < cases.length; i++) {
    const [ah, al, bh, bl] = out.input.slice(4 * i, 4 * i + 4);
    const [s, se, p, pe, addHi, addLo, mulHi, mulLo, divHi, divLo, fmaErr] = out.result.slice(16 * i, 16 * i + 11);
    const [qs, qe] = out.result.slice(16 * i + 12, 16 * i + 14);
    const label = `case ${i}: a = ${ah} + ${al}, b = ${bh} + ${bl}`;
    // The f32 operands' sum and product are exact in 64 bits (when the exponents are close enough).
    if (Math.abs(Math.log2(Math.abs(ah / bh))) < 24) assert.equal(s + se, ah + bh, `two_sum ${label}`);
    assert.equal(p + pe, ah * bh, `two_prod ${label}`);
    if (Math.abs(Math.log2(Math.abs(ah / bh))) < 24) assert.equal(qs + qe, ah + bh, `quick_two_sum ${label}`);
    if (fmaErr === pe) fmaExact++;
    const a = ah + al;
    const b = bh + bl;
    const eps = 2 ** -44;
    if (Math.abs(a + b) > 1e-3 * Math.max(Math.abs(a), Math.abs(b))) {
      assert.ok(Math.abs(addHi + addLo - (a + b)) <= eps * Math.abs(a + b), `ds_add ${label}`);
    }
    assert.ok(
      Math.abs(mulHi + mulLo - a * b) <= eps * Math.abs(a * b),
      `ds_mul ${label}: ${mulHi + mulLo} vs ${a * b}`,
    );
    assert.ok(
      Math.abs(divHi + divLo - a / b) <= eps * Math.abs(a / b),
      `ds_div ${label}: ${divHi + divLo} vs ${a / b}`,
    );
  }
  console.log(`fma(a, b, -a·b) gave the exact product error in ${fmaExact} of ${cases.length} cases on this device`);
});

// The agreement runs take minutes on the software adapter: they run in `make
// bench` (tagged @bench); every run keeps one small agreement on each road (the
// Calculate tab's, in analysis-ui, and the self-validation's, below).
test.describe('SPD systems solved on the device agree with a 64-bit solve @bench', () => {
  const systems = [
    ['1-D wall, 41 nodes', () => wall1D(41), 0],
    ['1-D wall, 300 nodes (N not a multiple of 256)', () => wall1D(300), 0],
    ['2-D conduction grid with film terms on two sides, 60 x 45 nodes', () => grid2D(60, 45), 0],
    ['plate with face films, 257 x 256 nodes (more than 256 workgroups)', () => filmPlate(257, 256), 120],
  ];
  for (const [name, build, maxIter] of systems) {
    test(name, async ({ page }) => {
      const system = build();
      const reference = referenceSolve(system);
      const answer = await solveInPage(page, system, maxIter);
      assert.ok(answer.ok, answer.message);
      assert.ok(answer.isFloat64);
      assert.equal(answer.x.length, system.n);
      const error = relativeError(answer.x, reference);
      const residual = residualNorm(system, answer.x);
      console.log(
        `${name}: relative error ${error.toExponential(2)}, residual ${residual.toExponential(2)}, progress ${JSON.stringify(answer.progress)}`,
      );
      assert.ok(error < 1e-8, `relative error ${error}`);
    });
  }
});

test('a two-layer wall assembled by the engine: the GPU solve agrees with the direct solve @bench', async ({
  page,
}) => {
  const out = await page.evaluate(async () => {
    const { loadEngineModule, provideEngineWasmBinary } = await window.korvelModule('/engine/engine-module.ts');
    // Handing the bytes over keeps this test independent of how the loader
    // resolves the module's address under the dev server.
    provideEngineWasmBinary(new Uint8Array(await (await fetch('/assets/korvel_engine.wasm')).arrayBuffer()));
    const { assembleSystem } = await window.korvelModule('/engine/assembler.ts');
    const { solveCholesky } = await window.korvelModule('/engine/solvers.ts');
    const { solveWebGPU } = await window.korvelModule('/engine/gpu/webgpu-solver.ts');
    if (!(await loadEngineModule())) return { error: 'engine module not loaded' };
    // Masonry (0..150 mm) and insulation (150..300 mm), 200 mm high, meshed
    // as a structured grid of counter-clockwise triangles.
    const nx = 30;
    const ny = 12;
    const nodes = [];
    for (let j = 0; j <= ny; j++) for (let i = 0; i <= nx; i++) nodes.push({ x: (300 * i) / nx, y: (200 * j) / ny });
    const id = (i, j) => j * (nx + 1) + i;
    const triangles = [];
    for (let j = 0; j < ny; j++) {
      for (let i = 0; i < nx; i++) {
        const region_index = i < nx / 2 ? 0 : 1;
        triangles.push({ n0: id(i, j), n1: id(i + 1, j), n2: id(i + 1, j + 1), region_index });
        triangles.push({ n0: id(i, j), n1: id(i + 1, j + 1), n2: id(i, j + 1), region_index });
      }
    }
    const regions = [
      {
        id: 'r1',
        materialId: 'brick',
        vertices: [
          { x: 0, y: 0 },
          { x: 150, y: 0 },
          { x: 150, y: 200 },
          { x: 0, y: 200 },
        ],
      },
      {
        id: 'r2',
        materialId: 'eps',
        vertices: [
          { x: 150, y: 0 },
          { x: 300, y: 0 },
          { x: 300, y: 200 },
          { x: 150, y: 200 },
        ],
      },
    ];
    const conditions = [
      {
        id: 'bc1',
        type: 'convective',
        temperature: 20,
        filmCoefficient: 7.69,
        tag: 'interior',
        edges: [{ regionId: 'r1', edgeIndex: 3 }],
      },
      {
        id: 'bc2',
        type: 'convective',
        temperature: -10,
        filmCoefficient: 25,
        tag: 'exterior',
        edges: [{ regionId: 'r2', edgeIndex: 1 }],
      },
    ];
    const materials = [
      { id: 'brick', conductivity: 0.77 },
      { id: 'eps', conductivity: 0.035 },
    ];
    const mesh = {
      nodeXY: Float64Array.from(nodes.flatMap((p) => [p.x, p.y])),
      triangleCorners: Uint32Array.from(triangles.flatMap((t) => [t.n0, t.n1, t.n2, t.region_index])),
    };
    const system = assembleSystem(regions, conditions, materials, mesh);
    const direct = solveCholesky(system.cooMap, system.F, system.N);
    const gpu = await solveWebGPU(
      { ...system.csr, rhs: system.F, n: system.N },
      { maxIterations: 0, tolerance: 1e-10 },
      () => {},
    );
    let num = 0;
    let den = 0;
    for (let i = 0; i < system.N; i++) {
      num += (gpu[i] - direct[i]) ** 2;
      den += direct[i] ** 2;
    }
    return { n: system.N, relativeError: Math.sqrt(num / den), warm: gpu[0], cold: gpu[nx] };
  });
  assert.equal(out.error, undefined);
  assert.equal(out.n, 31 * 13);
  assert.ok(out.relativeError < 1e-8, `relative error ${out.relativeError}`);
  assert.ok(out.warm < 20 && out.cold > -10 && out.warm > out.cold);
});

// Every run keeps one agreement on the self-validation's GPU road (the dialog's
// run of both cases on this adapter is the @bench journey): its first case
// shrunk to a tenth, meshed, solved and post-processed as the validation does.
test("the self-validation's GPU road agrees with its direct solve on a small slab", async ({ page }) => {
  const out = await page.evaluate(async () => {
    const { analyseCase, buildCase1, caseSolve } = await window.korvelModule('/validation/validation.ts');
    const { pageValidationGpu } = await window.korvelModule('/validation/validation-gpu.ts');
    const { probeWebGPU } = await window.korvelModule('/engine/gpu/gpu-probe.ts');
    const { probeNativeGPU, solveNativeGPU } = await window.korvelModule('/engine/gpu/native-gpu.ts');
    const { solveWebGPU } = await window.korvelModule('/engine/gpu/webgpu-solver.ts');
    const slab = buildCase1();
    for (const region of slab.regions) region.vertices = region.vertices.map(({ x, y }) => ({ x: x / 10, y: y / 10 }));
    // The page's own roads, the device's solves counted.
    let deviceSolves = 0;
    const gpu = pageValidationGpu({
      probeWebGPU,
      probeNativeGPU,
      solveNativeGPU,
      solveWebGPU: (...solve) => (deviceSolves++, solveWebGPU(...solve)),
    });
    const onGpu = await analyseCase(slab, caseSolve('WebGPU', gpu));
    const direct = await analyseCase(slab, caseSolve('Cholesky'));
    const [t, reference] = [onGpu, direct].map((run) => Array.from(run.results.temperatures));
    return {
      road: await gpu.road(),
      deviceSolves,
      nodes: t.length,
      sameMesh: onGpu.results.mesh.nodeXY.length === direct.results.mesh.nodeXY.length,
      worst: Math.max(...reference.map((value, i) => Math.abs(value - t[i]))),
      flows: [onGpu.results.total_heat_flow, direct.results.total_heat_flow],
    };
  });
  assert.equal(out.road, 'webgpu');
  assert.equal(out.deviceSolves, 1);
  assert.ok(out.sameMesh && out.nodes > 20, `${out.nodes} nodes`);
  assert.ok(out.worst < 1e-6, `the GPU and the direct solve differ by ${out.worst} K on ${out.nodes} nodes`);
  assert.ok(Math.abs(out.flows[0] - out.flows[1]) < 1e-6 * Math.abs(out.flows[1]), String(out.flows));
});

test('a system solved exactly within a batch stays solved for the rest of the batch', async ({ page }) => {
  // CG solves a multiple of the identity in one step, leaving r exactly 0;
  // the 499 iterations after it would otherwise compute alpha = 0/0.
  const system = { values: [2, 2, 2], colIdx: [0, 1, 2], rowPtr: [0, 1, 2, 3], rhs: [1, 3, 5], n: 3 };
  const answer = await solveInPage(page, system);
  assert.ok(answer.ok, answer.message);
  assert.deepEqual(answer.x, [0.5, 1.5, 2.5]);
  assert.deepEqual(answer.progress, [[500, 1006]]);
});

test('an indefinite matrix ends with the breakdown error', async ({ page }) => {
  // diag(1, −1) with b = (1, 1): p·Ap is exactly 0 in the first iteration.
  const system = { values: [1, -1], colIdx: [0, 1], rowPtr: [0, 1, 2], rhs: [1, 1], n: 2 };
  const answer = await solveInPage(page, system);
  assert.equal(answer.ok, false);
  assert.equal(answer.message, 'WebGPU solver diverged (numerical breakdown)');
});

test('the iteration cap ends the solve with the last iterate, in batches of 500', async ({ page }) => {
  const system = wall1D(1000);
  const answer = await solveInPage(page, system, 1200);
  assert.ok(answer.ok, answer.message);
  assert.deepEqual(answer.progress, [
    [500, 1200],
    [1000, 1200],
    [1200, 1200],
  ]);
  const start = Math.hypot(...system.rhs);
  assert.ok(residualNorm(system, answer.x) < start);
});

test('zero and tiny right-hand sides answer zeros; empty rows keep 0', async ({ page }) => {
  const zero = { ...wall1D(10), rhs: new Array(10).fill(0) };
  assert.deepEqual((await solveInPage(page, zero)).x, new Array(10).fill(0));
  const tiny = { ...wall1D(10), rhs: [1e-12, ...new Array(9).fill(0)] };
  assert.deepEqual((await solveInPage(page, tiny, 0, 1e-10)).x, new Array(10).fill(0));
  // A node with no matrix row and no load next to a solved 2 x 2 block.
  const withEmptyRow = { values: [4, 1, 1, 3], colIdx: [0, 1, 0, 1], rowPtr: [0, 2, 2, 4], rhs: [1, 0, 2], n: 3 };
  withEmptyRow.colIdx = [0, 2, 0, 2];
  const answer = await solveInPage(page, withEmptyRow);
  assert.ok(answer.ok, answer.message);
  assert.equal(answer.x[1], 0);
  assert.ok(Math.abs(answer.x[0] - 1 / 11) < 1e-12 && Math.abs(answer.x[2] - 7 / 11) < 1e-12, String(answer.x));
});

test('a request that breaks the CSR rules is refused before any adapter is requested', async ({ page }) => {
  const out = await page.evaluate(async () => {
    const { solveWebGPU } = await window.korvelModule('/engine/gpu/webgpu-solver.ts');
    let requests = 0;
    const original = navigator.gpu.requestAdapter.bind(navigator.gpu);
    navigator.gpu.requestAdapter = (options) => {
      requests++;
      return original(options);
    };
    try {
      await solveWebGPU(
        {
          values: new Float64Array([1, 1]),
          colIdx: new Int32Array([0, 5]),
          rowPtr: new Int32Array([0, 1, 2]),
          rhs: new Float64Array([1, 1]),
          n: 2,
        },
        { maxIterations: 0, tolerance: 1e-10 },
        () => {},
      );
      return { requests, message: null };
    } catch (error) {
      return { requests, message: error.message };
    } finally {
      delete navigator.gpu.requestAdapter;
    }
  });
  assert.equal(out.requests, 0);
  assert.match(out.message, /^WebGPU solver: invalid request: column index 5 at entry 1/);
});

test.describe('GPU failures reported by the device reject the solve instead of returning a vector', () => {
  const system = wall1D(300);
  const run = (page, sabotage) =>
    page.evaluate(
      async ({ system, sabotage }) => {
        const { runWebGPUCG } = await window.korvelModule('/engine/gpu/webgpu-solver.ts');
        const adapter = await navigator.gpu.requestAdapter();
        const device = await adapter.requestDevice();
        if (sabotage === 'shader') {
          const create = device.createShaderModule.bind(device);
          device.createShaderModule = (descriptor) =>
            create({ ...descriptor, code: descriptor.code.replace('fn main', 'fn main_renamed') });
        }
        try {
          await runWebGPUCG(
            device,
            {
              values: Float64Array.from(system.values),
              colIdx: Int32Array.from(system.colIdx),
              rowPtr: Int32Array.from(system.rowPtr),
              rhs: Float64Array.from(system.rhs),
              n: system.n,
            },
            { maxIterations: 5000, tolerance: 1e-30 },
            () => {
              if (sabotage === 'lost') device.destroy();
            },
          );
          return 'resolved';
        } catch (error) {
          return error instanceof Error ? error.message : `not an Error: ${error}`;
        } finally {
          device.destroy();
        }
      },
      { system, sabotage },
    );
  test('a shader that does not compile', async ({ page }) => {
    assert.match(await run(page, 'shader'), /^WebGPU solver: GPU GPUValidationError/);
  });
  test('the device lost between two batches', async ({ page }) => {
    assert.match(await run(page, 'lost'), /^WebGPU solver: GPU device lost/);
  });
});

test('the probe names the adapter from its information record and keeps its answer', async ({ page }) => {
  const out = await page.evaluate(async () => {
    const { probeWebGPU } = await window.korvelModule('/engine/gpu/gpu-probe.ts');
    const first = await probeWebGPU();
    const adapter = await navigator.gpu.requestAdapter({ powerPreference: 'high-performance' });
    const info = adapter.info;
    const expected = [info.vendor, info.architecture, info.device, info.description].filter((part) => part).join(' — ');
    navigator.gpu.requestAdapter = () => {
      throw new Error('the cached answer must not ask again');
    };
    const second = await probeWebGPU();
    delete navigator.gpu.requestAdapter;
    return { first, second, expected };
  });
  assert.deepEqual(out.first, { available: true, adapterName: out.expected || 'Unknown GPU' });
  assert.deepEqual(out.second, out.first);
});

test('the native road sends the system through the desktop bridge', async ({ page }) => {
  const out = await page.evaluate(async () => {
    const { probeNativeGPU, solveNativeGPU } = await window.korvelModule('/engine/gpu/native-gpu.ts');
    const calls = [];
    const unused = () => Promise.reject('not used here');
    window.__KORVEL_DESKTOP__ = {
      invoke: async (name, args) => {
        calls.push({ name, args, keys: Object.keys(args ?? {}) });
        if (name === 'check_gpu') return 'llvmpipe (LLVM 15.0.6, 256 bits) (Vulkan)';
        if (args.n === 2) return [0.25, 0.5];
        throw 'GPU solver diverged (numerical breakdown)';
      },
      open: unused,
      save: unused,
      readTextFile: unused,
      writeTextFile: unused,
      writeFile: unused,
      message: unused,
      confirm: unused,
    };
    try {
      const probe = await probeNativeGPU();
      const x = await solveNativeGPU(
        {
          values: new Float64Array([4, 2]),
          colIdx: new Int32Array([0, 1]),
          rowPtr: new Int32Array([0, 1, 2]),
          rhs: new Float64Array([1, 1]),
          n: 2,
        },
        { maxIterations: 0, tolerance: 1e-10 },
      );
      let rejection;
      try {
        await solveNativeGPU(
          {
            values: new Float64Array([4, 2, 1]),
            colIdx: new Int32Array([0, 1, 2]),
            rowPtr: new Int32Array([0, 1, 2, 3]),
            rhs: new Float64Array([1, 1, 1]),
            n: 3,
          },
          { maxIterations: 0, tolerance: 1e-10 },
        );
      } catch (error) {
        rejection = { type: typeof error, text: String(error) };
      }
      return { probe, x: Array.from(x), isFloat64: x instanceof Float64Array, calls, rejection };
    } finally {
      delete window.__KORVEL_DESKTOP__;
    }
  });
  assert.deepEqual(out.probe, { available: true, adapterName: 'llvmpipe (LLVM 15.0.6, 256 bits) (Vulkan)' });
  assert.deepEqual(out.x, [0.25, 0.5]);
  assert.ok(out.isFloat64);
  assert.deepEqual(out.calls[0], { name: 'check_gpu', args: {}, keys: [] });
  assert.deepEqual(out.calls[1].keys, ['values', 'colIdx', 'rowPtr', 'rhs', 'n', 'maxIter', 'tolerance']);
  assert.deepEqual(out.calls[1].args, {
    values: [4, 2],
    colIdx: [0, 1],
    rowPtr: [0, 1, 2],
    rhs: [1, 1],
    n: 2,
    maxIter: 0,
    tolerance: 1e-10,
  });
  assert.deepEqual(out.rejection, { type: 'string', text: 'GPU solver diverged (numerical breakdown)' });
});

test.describe('without a WebGPU adapter', () => {
  test.use({ webgpu: false });

  test('the probe says so and a solve is refused', async ({ page: plainPage }) => {
    const out = await plainPage.evaluate(async () => {
      const { probeWebGPU } = await window.korvelModule('/engine/gpu/gpu-probe.ts');
      const { probeNativeGPU } = await window.korvelModule('/engine/gpu/native-gpu.ts');
      const { solveWebGPU } = await window.korvelModule('/engine/gpu/webgpu-solver.ts');
      const attempt = async (rhs) => {
        try {
          await solveWebGPU(
            {
              values: new Float64Array([1]),
              colIdx: new Int32Array([0]),
              rowPtr: new Int32Array([0, 1]),
              rhs: new Float64Array(rhs),
              n: 1,
            },
            { maxIterations: 0, tolerance: 0 },
            () => {},
          );
          return 'resolved';
        } catch (error) {
          return error.message;
        }
      };
      return {
        probe: await probeWebGPU(),
        again: await probeWebGPU(),
        native: await probeNativeGPU(),
        withLoad: await attempt([1]),
        zeroLoad: await attempt([0]),
      };
    });
    assert.deepEqual(out.probe, { available: false });
    assert.deepEqual(out.again, { available: false });
    assert.deepEqual(out.native, { available: false });
    assert.equal(out.withLoad, 'No WebGPU adapter available');
    assert.equal(out.zeroLoad, 'No WebGPU adapter available');
  });
});
