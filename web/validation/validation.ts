// The self-validation: the two reference cases of EN ISO 10211 Annex A run
// through the same engine as a calculation (mesher, assembly, a chosen
// solver, post-processing) and compared with their reference values.
import { assembleSystem } from '../engine/assembler';
import { loadEngineModule } from '../engine/engine-module';
import { ensureTriangleReady, generateMesh } from '../engine/mesh';
import { computePostProcess } from '../engine/postprocess';
import { solveCG, solveCholesky } from '../engine/solvers';
import type { CalcBoundaryCondition, CalcMaterial, CalcRegion, Point } from '../engine/worker-protocol';

export interface ReferencePoint {
  label: string;
  x: number;
  y: number;
  reference: number;
  tolerance: number;
}

export interface CaseModel {
  regions: CalcRegion[];
  bcs: CalcBoundaryCondition[];
  materials: CalcMaterial[];
  referenceTemperatures?: ReferencePoint[];
}

export interface PointResult {
  label: string;
  x: number;
  y: number;
  reference: number;
  computed?: number;
  tolerance: number;
  pass: boolean;
}

export type SolverLabel = 'WebGPU' | 'CG' | 'Cholesky';

export interface ValidationCaseResult {
  caseId: string;
  caseName: string;
  computed: number;
  reference: number;
  tolerance: number;
  pass: boolean;
  /** Percent. */
  deviation: number;
  unit: string;
  temperaturePoints: PointResult[];
  solverUsed: SolverLabel;
  meshNodeCount: number;
  meshElementCount: number;
  solveTimeMs: number;
}

export interface ValidationReport {
  results: ValidationCaseResult[];
  allPass: boolean;
  timestamp: string;
  solver: SolverLabel;
}

/** The page's own GPU solver, which the runner uses for the label "WebGPU". */
export interface ValidationGpu {
  probeWebGPU(): Promise<{ available: boolean }>;
  solveWebGPU(
    values: Float64Array,
    colIdx: Int32Array,
    rowPtr: Int32Array,
    rhs: Float64Array,
    N: number,
    maxIter: number,
    tol: number,
    onProgress: (iterationsDone: number, maxIter: number) => void,
  ): Promise<Float64Array>;
}

/** A page without a GPU interface: no adapter, and a GPU solve fails as the page's GPU solver does. */
export const NO_GPU: ValidationGpu = {
  probeWebGPU: () => Promise.resolve({ available: false }),
  solveWebGPU: () => Promise.reject(new Error('No WebGPU adapter available')),
};

const rect = (x1: number, x2: number, y1: number, y2: number): Point[] => [
  { x: x1, y: y1 },
  { x: x2, y: y1 },
  { x: x2, y: y2 },
  { x: x1, y: y2 },
];

/** A.1: a 400 x 200 mm slab, k = 1, interior 20 °C / h 4 below, exterior 0 °C / h 8 above. */
export function buildCase1(): CaseModel {
  return {
    regions: [{ id: 'case1-r1', materialId: 'case1-mat', vertices: rect(0, 400, 0, 200) }],
    materials: [{ id: 'case1-mat', conductivity: 1 }],
    bcs: [
      {
        id: 'case1-bc-int',
        type: 'convective',
        temperature: 20,
        filmCoefficient: 4,
        tag: 'interior',
        edges: [{ regionId: 'case1-r1', edgeIndex: 0 }],
      },
      {
        id: 'case1-bc-ext',
        type: 'convective',
        temperature: 0,
        filmCoefficient: 8,
        tag: 'exterior',
        edges: [{ regionId: 'case1-r1', edgeIndex: 2 }],
      },
    ],
  };
}

/**
 * A.2: the standard's detail: a concrete slab over the whole top, a wooden
 * block at the top left, an aluminium L (left strip with its short leg at
 * y 35-36.5, and the bottom strip), insulation everywhere else. The region
 * ids are labels only; the material column decides.
 */
export function buildCase2(): CaseModel {
  const box = (id: string, materialId: string, x1: number, x2: number, y1: number, y2: number): CalcRegion => ({
    id,
    materialId,
    vertices: rect(x1, x2, y1, y2),
  });
  const point = (label: string, x: number, y: number, reference: number): ReferencePoint => ({
    label,
    x,
    y,
    reference,
    tolerance: 0.1,
  });
  return {
    regions: [
      box('case2-insul-body1', 'case2-mat-cork', 15, 500, 1.5, 35),
      box('case2-insul-body2', 'case2-mat-cork', 15, 500, 35, 36.5),
      box('case2-insul-body3', 'case2-mat-cork', 15, 500, 36.5, 41.5),
      box('case2-concrete-slab', 'case2-mat-concrete', 15, 500, 41.5, 47.5),
      box('case2-air-left', 'case2-mat-aluminum', 0, 1.5, 0, 36.5),
      box('case2-bottom-strip', 'case2-mat-aluminum', 1.5, 500, 0, 1.5),
      box('case2-concrete-left', 'case2-mat-cork', 1.5, 15, 1.5, 35),
      box('case2-cork-gap', 'case2-mat-aluminum', 1.5, 15, 35, 36.5),
      box('case2-wood', 'case2-mat-wood', 0, 15, 36.5, 41.5),
      box('case2-aluminum', 'case2-mat-concrete', 0, 15, 41.5, 47.5),
    ],
    materials: [
      { id: 'case2-mat-concrete', conductivity: 1.15 },
      { id: 'case2-mat-cork', conductivity: 0.029 },
      { id: 'case2-mat-wood', conductivity: 0.12 },
      { id: 'case2-mat-aluminum', conductivity: 230 },
    ],
    bcs: [
      {
        id: 'case2-bc-int',
        type: 'convective',
        temperature: 20,
        filmCoefficient: 1 / 0.11,
        tag: 'interior',
        edges: [
          { regionId: 'case2-air-left', edgeIndex: 0 },
          { regionId: 'case2-bottom-strip', edgeIndex: 0 },
        ],
      },
      {
        id: 'case2-bc-ext',
        type: 'convective',
        temperature: 0,
        filmCoefficient: 1 / 0.06,
        tag: 'exterior',
        edges: [
          { regionId: 'case2-concrete-slab', edgeIndex: 2 },
          { regionId: 'case2-aluminum', edgeIndex: 2 },
        ],
      },
    ],
    referenceTemperatures: [
      point('A', 0, 47.5, 7.1),
      point('B', 500, 47.5, 0.8),
      point('C', 0, 41.5, 7.9),
      point('D', 15, 41.5, 6.3),
      point('E', 500, 41.5, 0.8),
      point('F', 0, 36.5, 16.4),
      point('G', 15, 36.5, 16.3),
      point('H', 0, 0, 16.8),
      point('I', 500, 0, 18.3),
    ],
  };
}

/** The one-dimensional solution of A.1: L2D and the temperatures at x = 200 mm. */
export function analyticCase1(): { L2D: number; temperatures: { label: string; y: number; T: number }[] } {
  const Rsi = 0.25;
  const Rse = 0.125;
  const q = 20 / (Rsi + 0.2 / 1 + Rse);
  const Tsi = 20 - Rsi * q;
  return {
    L2D: (q * 0.4) / 20,
    temperatures: [
      { label: 'T_si (y=0)', y: 0, T: Tsi },
      { label: 'T_mid (y=100)', y: 100, T: Tsi - 0.1 * q },
      { label: 'T_se (y=200)', y: 200, T: 0 + Rse * q },
    ],
  };
}

/** The temperature of the node nearest to (x, y), or null when none lies within 1 mm. */
export function nodeTemperatureAt(
  mesh: { nodes: readonly Point[] },
  temperatures: ArrayLike<number>,
  x: number,
  y: number,
): number | null {
  let nearest = -1;
  let best = Infinity;
  mesh.nodes.forEach((p, i) => {
    const d2 = (p.x - x) ** 2 + (p.y - y) ** 2;
    if (d2 < best) {
      best = d2;
      nearest = i;
    }
  });
  if (nearest < 0 || best > 1) return null;
  return temperatures[nearest] ?? null;
}

async function chooseSolver(mode: string, gpu: ValidationGpu): Promise<SolverLabel> {
  if (mode === 'auto') return (await gpu.probeWebGPU()).available ? 'WebGPU' : 'Cholesky';
  if (mode === 'cg-webgpu') return 'WebGPU';
  if (mode === 'cg') return 'CG';
  return 'Cholesky';
}

interface CaseRun {
  mesh: Awaited<ReturnType<typeof generateMesh>>;
  temperatures: ArrayLike<number>;
  totalHeatFlow: number;
  solveTimeMs: number;
}

async function runCase(model: CaseModel, solver: SolverLabel, gpu: ValidationGpu): Promise<CaseRun> {
  const mesh = await generateMesh(model.regions, 5, 0, 20, 0);
  const system = assembleSystem(model.regions, model.bcs, model.materials, mesh);
  const start = performance.now();
  let temperatures: Float64Array;
  if (solver === 'WebGPU') {
    const { values, colIdx, rowPtr } = system.csr;
    temperatures = await gpu.solveWebGPU(values, colIdx, rowPtr, system.F, system.N, 10000, 1e-10, () => {});
  } else if (solver === 'CG') {
    const { values, colIdx, rowPtr } = system.csr;
    temperatures = solveCG(values, colIdx, rowPtr, system.F, system.N, 10000, 1e-10, () => {});
  } else {
    temperatures = solveCholesky(system.cooMap, system.F, system.N);
  }
  const solveTimeMs = performance.now() - start;
  const results = computePostProcess(model.regions, model.bcs, model.materials, mesh, temperatures);
  return { mesh, temperatures: results.temperatures, totalHeatFlow: results.total_heat_flow, solveTimeMs };
}

/**
 * Runs both cases with the solver that `mode` names ("auto": the page's GPU
 * solver when it has an adapter, else the direct solve; "cg-webgpu", "cg";
 * anything else the direct solve). Rejects with the first error of the engine
 * or the solver.
 */
export async function runValidation(mode: string = 'auto', gpu: ValidationGpu = NO_GPU): Promise<ValidationReport> {
  await Promise.all([ensureTriangleReady(), loadEngineModule()]);
  const solver = await chooseSolver(mode, gpu);

  const case1 = buildCase1();
  const run1 = await runCase(case1, solver, gpu);
  const analytic = analyticCase1();
  const L2D = run1.totalHeatFlow / 20;
  const tolerance1 = analytic.L2D * 0.005;
  const points1: PointResult[] = analytic.temperatures.map((t) => {
    const computed = nodeTemperatureAt(run1.mesh, run1.temperatures, 200, t.y);
    return pointResult(t.label, 200, t.y, t.T, computed, 0.1);
  });
  const result1: ValidationCaseResult = {
    caseId: 'case1-l2d',
    caseName: 'Case A.1: L2D (analytical 1D solution)',
    computed: L2D,
    reference: analytic.L2D,
    tolerance: tolerance1,
    pass: Math.abs(L2D - analytic.L2D) <= tolerance1,
    deviation: ((L2D - analytic.L2D) / analytic.L2D) * 100,
    unit: 'W/(m·K)',
    temperaturePoints: points1,
    solverUsed: solver,
    meshNodeCount: run1.mesh.nodes.length,
    meshElementCount: run1.mesh.triangles.length,
    solveTimeMs: run1.solveTimeMs,
  };

  const case2 = buildCase2();
  const run2 = await runCase(case2, solver, gpu);
  const points2 = (case2.referenceTemperatures ?? []).map((p) =>
    pointResult(p.label, p.x, p.y, p.reference, nodeTemperatureAt(run2.mesh, run2.temperatures, p.x, p.y), p.tolerance),
  );
  const passing = points2.filter((p) => p.pass).length;
  const allPoints = points2.length;
  const result2: ValidationCaseResult = {
    caseId: 'case2-temps',
    caseName: 'Case A.2: Reference temperatures (9 points)',
    computed: passing,
    reference: allPoints,
    tolerance: 0.1,
    pass: passing === allPoints,
    deviation: passing === allPoints ? 0 : ((allPoints - passing) / allPoints) * 100,
    unit: '°C (points passing)',
    temperaturePoints: points2,
    solverUsed: solver,
    meshNodeCount: run2.mesh.nodes.length,
    meshElementCount: run2.mesh.triangles.length,
    solveTimeMs: run2.solveTimeMs,
  };

  return {
    results: [result1, result2],
    allPass: result1.pass && result2.pass,
    timestamp: new Date().toISOString(),
    solver,
  };
}

function pointResult(
  label: string,
  x: number,
  y: number,
  reference: number,
  computed: number | null,
  tolerance: number,
): PointResult {
  // Fields in the record's own order; `computed` only when a node is near.
  if (computed === null) return { label, x, y, reference, tolerance, pass: false };
  return { label, x, y, reference, computed, tolerance, pass: Math.abs(computed - reference) <= tolerance };
}
