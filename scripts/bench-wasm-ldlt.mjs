// The direct solve in WebAssembly on the 100k-node square and long-thin
// details: the first call of a fresh module (compiled by the baseline tier)
// and the median of three more (after tier-up), to set beside the native
// figure of the same detail.
import { detail, engineFactory, unwrap } from './bench-wasm-module.mjs';

const newEngine = await engineFactory('bench-wasm-ldlt');

console.log('shape        nodes   first call ms   warm ms (median of 3)');
for (const shape of ['square', 'long-thin']) {
  const engine = await newEngine();
  const d = detail(shape, 100);
  const area = (Math.sqrt(3) / 4) * d.edge * d.edge;
  const mesh = unwrap(
    engine.triangulate(
      d.regions.map((r) => ({ vertices: r.vertices })),
      area,
      20,
      100000,
    ),
  );
  const s = unwrap(engine.assembleSystem(d.regions, d.conditions, d.materials, mesh.nodes, mesh.triangles));
  const times = [];
  for (let run = 0; run < 4; ++run) {
    const start = performance.now();
    unwrap(engine.solveCholesky(s.rowOrder, s.rowStart, s.rowCols, s.rowValues, s.F, s.N));
    times.push(performance.now() - start);
  }
  const warm = times.slice(1).sort((a, b) => a - b)[1];
  console.log(
    `${shape.padEnd(10)} ${String(s.N).padStart(7)} ${times[0].toFixed(0).padStart(15)} ${warm.toFixed(0).padStart(23)}`,
  );
}
