// The direct solve in WebAssembly on the 100k-node square and long-thin
// details: the first call of a fresh module (compiled by the baseline tier)
// and the median of three more (after tier-up), to set beside the native
// figure of the same detail.
import { engineFactory } from './bench-wasm-module.mjs';

const newEngine = await engineFactory('bench-wasm-ldlt');

function unwrap(result) {
  if (!result.ok) throw new Error(`${result.errorType}: ${result.message}`);
  return result;
}

// The native benchmark's details: masonry under insulation, 1.7 nodes per edge².
function detail(shape, thousands) {
  const width = shape === 'square' ? 1000 : 4000;
  const height = shape === 'square' ? 1000 : 100;
  const split = height * 0.6;
  const rect = (y1, y2) => [
    { x: 0, y: y1 },
    { x: width, y: y1 },
    { x: width, y: y2 },
    { x: 0, y: y2 },
  ];
  return {
    edge: Math.sqrt((1.7 * width * height) / (thousands * 1000)),
    regions: [
      { id: 'masonry', materialId: 'brick', vertices: rect(0, split) },
      { id: 'insulation', materialId: 'eps', vertices: rect(split, height) },
    ],
    materials: [
      { id: 'brick', conductivity: 0.8 },
      { id: 'eps', conductivity: 0.035 },
    ],
    conditions: [
      {
        id: 'int',
        type: 'convective',
        temperature: 20,
        filmCoefficient: 7.69,
        tag: 'interior',
        edges: [{ regionId: 'masonry', edgeIndex: 0 }],
      },
      {
        id: 'ext',
        type: 'convective',
        temperature: -5,
        filmCoefficient: 25,
        tag: 'exterior',
        edges: [{ regionId: 'insulation', edgeIndex: 2 }],
      },
    ],
  };
}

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
