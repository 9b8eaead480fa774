// The analysis engine in headless Chromium, run from a module worker as the
// analysis worker runs it: assembly, both processor solvers with the progress
// callback, post-processing, the refusal of an unreached model part, the
// self-validation, and the reference figures against the native build's.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from './fixtures.mjs';
import { runInWorker } from './steps.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const nativeFigures = JSON.parse(readFileSync(resolve(here, '../fixtures/analysis_native_figures.json'), 'utf8'));

// Runs in a module worker of the test page, given its module loader.
async function inWorker(korvelModule, native) {
  const [
    { loadEngineModule },
    { assembleSystem },
    { generateMesh },
    { computePostProcess },
    solvers,
    validation,
    figuresModule,
  ] = await Promise.all(
    [
      '/engine/engine-module.ts',
      '/engine/assembler.ts',
      '/engine/mesh.ts',
      '/engine/postprocess.ts',
      '/engine/solvers.ts',
      '/validation/validation.ts',
      '/validation/reference-figures.ts',
    ].map((path) => korvelModule(path)),
  );
  const { solveCG, solveCholesky } = solvers;
  const { runValidation } = validation;
  const { referenceFigures, largestDifference } = figuresModule;

  const rect = (x1, y1, x2, y2) => [
    { x: x1, y: y1 },
    { x: x2, y: y1 },
    { x: x2, y: y2 },
    { x: x1, y: y2 },
  ];

  async function compositeWall() {
    // Three layers, convective on both faces: U = 1 / (Rsi + Σ d/k + Rse).
    const layers = [
      [100, 1.0],
      [50, 0.035],
      [20, 0.7],
    ];
    const regions = [],
      materials = [];
    let y = 0;
    layers.forEach(([d, k], i) => {
      regions.push({ id: 'layer' + i, materialId: 'm' + i, vertices: rect(0, y, 400, y + d) });
      materials.push({ id: 'm' + i, conductivity: k });
      y += d;
    });
    const bcs = [
      {
        id: 'int',
        type: 'convective',
        temperature: 20,
        filmCoefficient: 1 / 0.13,
        tag: 'interior',
        edges: [{ regionId: 'layer0', edgeIndex: 0 }],
      },
      {
        id: 'ext',
        type: 'convective',
        temperature: -10,
        filmCoefficient: 25,
        tag: 'exterior',
        edges: [{ regionId: 'layer2', edgeIndex: 2 }],
      },
    ];
    const expected = 1 / (0.13 + 0.04 + layers.reduce((sum, [d, k]) => sum + d / 1000 / k, 0));
    const mesh = await generateMesh(regions, 5, 0, 20, 0);
    const s = assembleSystem(regions, bcs, materials, mesh);
    const progress = [];
    const direct = solveCholesky(s.cooMap, s.F, s.N);
    const iterative = solveCG(s.csr.values, s.csr.colIdx, s.csr.rowPtr, s.F, s.N, 0, 0, (k, m, r) =>
      progress.push([k, m, r]),
    );
    const u = (T) => computePostProcess(regions, bcs, materials, mesh, T).u_factor;
    return { expected, cholesky: u(direct), cg: u(iterative), progress, N: s.N };
  }

  function unreachedPart() {
    // x, y per node; n0, n1, n2, region index per triangle.
    const mesh = {
      nodeXY: new Float64Array([0, 0, 10, 0, 10, 10, 0, 10]),
      triangleCorners: new Uint32Array([0, 1, 2, 0, 0, 2, 3, 0]),
    };
    try {
      assembleSystem(
        [{ id: 'r', materialId: 'm', vertices: rect(0, 0, 10, 10) }],
        [
          {
            id: 'a',
            type: 'adiabatic',
            temperature: 0,
            filmCoefficient: 0,
            tag: '',
            edges: [{ regionId: 'r', edgeIndex: 0 }],
          },
        ],
        [{ id: 'm', conductivity: 1 }],
        mesh,
      );
      return { name: 'none' };
    } catch (error) {
      return { name: error.name, message: error.message, nodeIndex: error.nodeIndex };
    }
  }

  await loadEngineModule();
  const wall = await compositeWall();
  const singular = unreachedPart();
  const reports = { cholesky: await runValidation('cholesky'), cg: await runValidation('cg') };
  const figures = await referenceFigures();
  return { wall, singular, reports, figures, difference: largestDifference(native, figures) };
}

test('the analysis engine runs in a module worker and matches the native build', async ({
  testPage,
  consoleErrors,
}) => {
  const answer = await runInWorker(testPage, inWorker, nativeFigures);
  assert.equal(answer.ok, true, answer.message);
  const outcome = answer.value;

  const { wall } = outcome;
  assert.ok(Math.abs(wall.cholesky - wall.expected) <= 1e-9 * wall.expected, `Cholesky U ${wall.cholesky}`);
  assert.ok(Math.abs(wall.cg - wall.expected) <= 1e-9 * wall.expected, `CG U ${wall.cg}`);
  const iterations = wall.progress.map(([k]) => k);
  assert.deepEqual(iterations.slice(0, 2), [1, 51]);
  assert.ok(iterations.every((k, i) => i === iterations.length - 1 || (k - 1) % 50 === 0));
  assert.equal(wall.progress[0][1], 2 * wall.N + 1000);

  assert.deepEqual(outcome.singular, {
    name: 'SingularMatrixError',
    message: 'Matrix is singular or not positive-definite',
    nodeIndex: 0,
  });

  for (const [mode, label] of [
    ['cholesky', 'Cholesky'],
    ['cg', 'CG'],
  ]) {
    const report = outcome.reports[mode];
    assert.equal(report.solver, label);
    assert.equal(report.allPass, true, JSON.stringify(report.results.map((r) => [r.caseId, r.computed, r.reference])));
  }
  assert.ok(Math.abs(outcome.figures.case2.cholesky.total_heat_flow - 9.5) <= 0.1);
  console.log(
    `largest relative difference, WebAssembly in Chromium against native: ${outcome.difference.toExponential(2)}`,
  );
  assert.ok(outcome.difference < 1e-9);
  assert.deepEqual(consoleErrors, []);
});
