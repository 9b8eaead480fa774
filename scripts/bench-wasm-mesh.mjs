// The mesher as the page runs it: the WebAssembly module in Node on the same
// wall detail and area bounds as the native benchmark (about 10k and 100k
// vertices): vertices and triangles per second, and the module's peak linear
// memory (a fresh module per size, since linear memory never shrinks).
import { engineFactory } from './bench-wasm-module.mjs';

const newEngine = await engineFactory('bench-wasm-mesh');

const ring = (points) => ({ vertices: points.map(([x, y]) => ({ x, y })) });
const regions = [
  ring([
    [0, 0],
    [1000, 0],
    [1000, 500],
    [0, 500],
  ]),
  ring([
    [0, 50],
    [1000, 50],
    [1000, 150],
    [0, 150],
  ]),
  ring([
    [400, 200],
    [600, 200],
    [600, 450],
    [560, 450],
    [560, 240],
    [440, 240],
    [440, 450],
    [400, 450],
  ]),
];

console.log('wasm mesh   max area   vertices  triangles   median ms   vertices/s  triangles/s   peak MiB');
for (const maxArea of [40, 4]) {
  const engine = await newEngine();
  const times = [];
  let result;
  const runs = maxArea >= 10 ? 15 : 5;
  for (let i = 0; i < runs + 1; i++) {
    const start = performance.now();
    result = engine.triangulate(regions, maxArea, 20, 100000);
    const elapsed = performance.now() - start;
    if (!result.ok) throw new Error(result.message);
    if (i > 0) times.push(elapsed); // the first run warms the compiled code up
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const vertices = result.nodes.length / 2;
  const triangles = result.triangles.length / 4;
  const memory = engine.HEAP8 ? engine.HEAP8.buffer.byteLength : (engine.wasmMemory?.buffer.byteLength ?? NaN);
  console.log(
    `${String(maxArea).padStart(20)} ${String(vertices).padStart(10)} ${String(triangles).padStart(10)} ` +
      `${median.toFixed(1).padStart(11)} ${(vertices / (median / 1000)).toExponential(3).padStart(12)} ` +
      `${(triangles / (median / 1000)).toExponential(3).padStart(12)} ${(memory / 2 ** 20).toFixed(0).padStart(10)}`,
  );
}
