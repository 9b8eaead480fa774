// The analysis engine as the page runs it: the WebAssembly module in Node, on
// the same square and long-thin details as the native benchmark (about 10k,
// 50k and 100k nodes): assembly, direct solve, conjugate gradient,
// post-processing and the whole run, with the module's peak linear memory.
import { detail, engineFactory, unwrap } from './bench-wasm-module.mjs';

const newEngine = await engineFactory('bench-wasm-analysis');
const withCg = !process.argv.includes('--no-cg');

const time = (f) => {
  const start = performance.now();
  const value = f();
  return [value, performance.now() - start];
};
const ms = (t) => t.toFixed(1).padStart(8);

console.log('shape      nodes   mesh ms  assemble    LDLT      post   whole run     CG (iterations)   peak MiB');
for (const shape of ['square', 'long-thin']) {
  for (const thousands of [10, 50, 100]) {
    // A fresh module per detail, so that its linear memory shows this run's peak.
    const engine = await newEngine();
    const d = detail(shape, thousands);
    if (typeof engine.triangulate !== 'function') throw new Error('the module has no triangulate');
    const area = (Math.sqrt(3) / 4) * d.edge * d.edge;
    const [mesh, tMesh] = time(() =>
      unwrap(
        engine.triangulate(
          d.regions.map((r) => ({ vertices: r.vertices })),
          area,
          20,
          100000,
        ),
      ),
    );
    const run = () => {
      const s = unwrap(engine.assembleSystem(d.regions, d.conditions, d.materials, mesh.nodes, mesh.triangles));
      const x = unwrap(engine.solveCholesky(s.rowOrder, s.rowStart, s.rowCols, s.rowValues, s.F, s.N)).x;
      return unwrap(engine.computePostProcess(d.regions, d.conditions, d.materials, mesh.nodes, mesh.triangles, x));
    };
    const [s, tAssemble] = time(() =>
      unwrap(engine.assembleSystem(d.regions, d.conditions, d.materials, mesh.nodes, mesh.triangles)),
    );
    const [x, tLdlt] = time(
      () => unwrap(engine.solveCholesky(s.rowOrder, s.rowStart, s.rowCols, s.rowValues, s.F, s.N)).x,
    );
    const [, tPost] = time(() =>
      unwrap(engine.computePostProcess(d.regions, d.conditions, d.materials, mesh.nodes, mesh.triangles, x)),
    );
    const [, tWhole] = time(run);
    let cgText = 'skipped';
    if (withCg) {
      let iterations = 0;
      const [, tCg] = time(() =>
        unwrap(
          engine.solveCG(s.values, s.colIdx, s.rowPtr, s.F, s.N, 0, 0, (k) => {
            iterations = k;
            return true;
          }),
        ),
      );
      cgText = `${ms(tCg)} (${iterations})`;
    }
    const peak = engine.HEAP8 ? engine.HEAP8.buffer.byteLength : (engine.wasmMemory?.buffer.byteLength ?? NaN);
    console.log(
      `${shape.padEnd(9)} ${String(s.N).padStart(7)} ${ms(tMesh)} ${ms(tAssemble)}  ${ms(tLdlt)}  ${ms(tPost)}  ${ms(tWhole)}    ${cgText.padEnd(18)} ${(peak / 2 ** 20).toFixed(0).padStart(6)}`,
    );
  }
}
