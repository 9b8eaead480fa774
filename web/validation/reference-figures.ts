// The figures of the two reference cases that the native build keeps in
// tests/fixtures/analysis_native_figures.json, computed here through the
// engine module, so that the tests can hold the WebAssembly build (in Node
// and in the browser) against the native one.
import {
  analyseCase,
  analyticCase1,
  buildCase1,
  buildCase2,
  caseSolve,
  nodeTemperatureAt,
  type CaseModel,
} from './validation';
import { nodeCount, triangleCount } from '../model/mesh-record';

export interface CaseFigures {
  nodeCount: number;
  triangleCount: number;
  total_heat_flow: number;
  u_factor: number;
  min_temp: number;
  max_temp: number;
  frsi: number | null;
  min_interior_surface_temp: number | null;
  pointTemperatures: (number | null)[];
}

export type SolverName = 'cholesky' | 'cg';
export type ReferenceFigures = Record<'case1' | 'case2', Record<SolverName, CaseFigures>>;

async function caseFigures(model: CaseModel, solver: SolverName, probes: { x: number; y: number }[]) {
  const { results: r } = await analyseCase(model, caseSolve(solver === 'cholesky' ? 'Cholesky' : 'CG'));
  const mesh = r.mesh;
  const figures: CaseFigures = {
    nodeCount: nodeCount(mesh),
    triangleCount: triangleCount(mesh),
    total_heat_flow: r.total_heat_flow ?? Number.NaN,
    u_factor: r.u_factor ?? Number.NaN,
    min_temp: r.min_temp ?? Number.NaN,
    max_temp: r.max_temp ?? Number.NaN,
    frsi: r.frsi,
    min_interior_surface_temp: r.min_interior_surface_temp,
    pointTemperatures: probes.map((p) => nodeTemperatureAt(mesh, r.temperatures, p.x, p.y)),
  };
  return figures;
}

export async function referenceFigures(): Promise<ReferenceFigures> {
  const case1Probes = analyticCase1().temperatures.map((t) => ({ x: 200, y: t.y }));
  const case2 = buildCase2();
  const case2Probes = (case2.referenceTemperatures ?? []).map((p) => ({ x: p.x, y: p.y }));
  const out = { case1: {}, case2: {} } as ReferenceFigures;
  for (const solver of ['cholesky', 'cg'] as const) {
    out.case1[solver] = await caseFigures(buildCase1(), solver, case1Probes);
    out.case2[solver] = await caseFigures(case2, solver, case2Probes);
  }
  return out;
}

/** The largest difference between two sets of figures, relative to max(1, |native value|); counts must match exactly. */
export function largestDifference(native: ReferenceFigures, other: ReferenceFigures): number {
  let largest = 0;
  const visit = (a: unknown, b: unknown, path: string): void => {
    if (typeof a === 'number') {
      if (typeof b !== 'number') throw new Error(`${path}: ${String(b)} where the native build has ${a}`);
      largest = Math.max(largest, Math.abs(a - b) / Math.max(1, Math.abs(a)));
    } else if (a !== null && typeof a === 'object') {
      if (b === null || typeof b !== 'object') throw new Error(`${path}: missing`);
      for (const key of Object.keys(a)) {
        visit((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key], `${path}/${key}`);
      }
    } else if (a !== b) {
      throw new Error(`${path}: ${String(b)} where the native build has ${String(a)}`);
    }
  };
  for (const c of ['case1', 'case2'] as const) {
    for (const s of ['cholesky', 'cg'] as const) {
      visit(native[c][s].nodeCount, other[c][s].nodeCount, `${c}/${s}/nodeCount`);
      if (
        native[c][s].nodeCount !== other[c][s].nodeCount ||
        native[c][s].triangleCount !== other[c][s].triangleCount
      ) {
        throw new Error(`${c}/${s}: the mesh differs from the native build's`);
      }
      visit(native[c][s], other[c][s], `${c}/${s}`);
    }
  }
  return largest;
}
