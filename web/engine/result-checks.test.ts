// The six result checks, on fields solved by the real engine where the
// energy balance matters and on small hand-made fields elsewhere.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { readProjectText } from '../io/project-file';
import { BOUNDARY_CONDITION_TYPES, type BoundaryConditionType } from '../model/condition-types';
import { convective, engineRecordsOf, evenly, gridMesh, rectangle } from './analysis-test-models';
import { meshFromLists, nodeCount, triangleCount } from '../model/mesh-record';
import { assembleSystem } from './assembler';
import { loadEngineModule } from './engine-module';
import { computePostProcess, type Results } from './postprocess';
import {
  boundaryHeatFlow,
  conditionHeatFlows,
  runResultChecks,
  triangleMinAngle,
  type CheckedResults,
} from './result-checks';
import * as mesher from './mesh';
import { solveCholesky } from './solvers';
import { workerEngine } from './worker-engine';
import type { CalcBoundaryCondition, WorkerReply } from './worker-protocol';
import { createRequestHandler } from './worker-requests';

beforeAll(async () => {
  await loadEngineModule();
});

const wall = rectangle('r1', 'm1', 0, 0, 100, 50);
const materials = [{ id: 'm1', conductivity: 1 }];

function fixed(id: string, temperature: number, tag: string, edgeIndex: number): CalcBoundaryCondition {
  return { id, type: 'fixed_temp', temperature, filmCoefficient: 0, tag, edges: [{ regionId: 'r1', edgeIndex }] };
}

/** The 100 x 50 mm wall (k = 1) solved on a 10 x 5 grid with the given conditions. */
function solveWall(conditions: CalcBoundaryCondition[]): Results {
  const mesh = gridMesh(evenly(0, 100, 10), evenly(0, 50, 5));
  const system = assembleSystem([wall], conditions, materials, mesh);
  const T = solveCholesky(system.cooMap, system.F, system.N);
  return computePostProcess([wall], conditions, materials, mesh, T);
}

const check = (results: CheckedResults, conditions: CalcBoundaryCondition[], id: string) =>
  runResultChecks(results, [wall], conditions).checks.find((c) => c.id === id)!;

describe('energy balance', () => {
  it('takes the flow of fixed-temperature edges from the solution', () => {
    // 20 °C on the right edge (index 1), 0 °C on the left (index 3): k ΔT / d × height = 1 × 20 / 0.1 × 0.05.
    const conditions = [fixed('int', 20, 'interior', 1), fixed('ext', 0, 'exterior', 3)];
    const results = solveWall(conditions);
    expect(boundaryHeatFlow([conditions[0]!], results, [wall])).toBeCloseTo(10, 9);
    expect(boundaryHeatFlow([conditions[1]!], results, [wall])).toBeCloseTo(-10, 9);
    const balance = check(results, conditions, 'energy-balance');
    expect(balance.status).toBe('pass');
    expect(balance.detail).toBe('|Q_int| = 10.000 W/m, |Q_ext| = 10.000 W/m (0.00% difference)');
  });

  it('balances a convective wall and a wall with one fixed and one convective side', () => {
    for (const conditions of [
      [
        convective('int', 20, 7.69, 'interior', [{ regionId: 'r1', edgeIndex: 1 }]),
        convective('ext', 0, 25, 'exterior', [{ regionId: 'r1', edgeIndex: 3 }]),
      ],
      [fixed('int', 20, 'interior', 1), convective('ext', -10, 25, 'exterior', [{ regionId: 'r1', edgeIndex: 3 }])],
    ]) {
      const results = solveWall(conditions);
      const qi = boundaryHeatFlow([conditions[0]!], results, [wall]);
      const qe = boundaryHeatFlow([conditions[1]!], results, [wall]);
      expect(qi).toBeGreaterThan(1);
      expect(Math.abs(qi + qe) / qi).toBeLessThan(1e-9);
      expect(check(results, conditions, 'energy-balance').status).toBe('pass');
    }
  });

  it('fails heat entering on both sides, which equal magnitudes would pass', () => {
    // Two convective sides whose surroundings are both warmer than the (made-up) field.
    const conditions = [
      convective('int', 10, 10, 'interior', [{ regionId: 'r1', edgeIndex: 1 }]),
      convective('ext', 10, 10, 'exterior', [{ regionId: 'r1', edgeIndex: 3 }]),
    ];
    const mesh = gridMesh(evenly(0, 100, 2), evenly(0, 50, 1));
    const results: CheckedResults = {
      temperatures: new Array<number>(nodeCount(mesh)).fill(0),
      heat_fluxes: Array.from({ length: triangleCount(mesh) }, () => ({ qx: 0, qy: 0 })),
      mesh,
      frsi: null,
      min_temp: 0,
      max_temp: 0,
    };
    const balance = check(results, conditions, 'energy-balance');
    expect(balance.status).toBe('fail');
    expect(balance.detail).toBe('200.0% imbalance — |Q_int| = 5.000, |Q_ext| = 5.000 W/m (must be < 1%)');
  });

  it('is not applicable without both tagged sides with edges, and adiabatic when nothing flows', () => {
    const untagged = [convective('a', 20, 7.69, '', [{ regionId: 'r1', edgeIndex: 1 }])];
    const results = solveWall([fixed('int', 20, 'interior', 1), fixed('ext', 0, 'exterior', 3)]);
    const report = runResultChecks(results, [wall], untagged);
    // The field was solved with a held interior, so it carries no fRsi either.
    expect(report.checks.map((c) => c.status)).toEqual(['fail', 'na', 'pass', 'pass', 'na', 'pass']);
    expect(report.overallPass).toBe(false);
    const same = [fixed('int', 5, 'interior', 1), fixed('ext', 5, 'exterior', 3)];
    expect(check(solveWall(same), same, 'energy-balance').detail).toBe('No heat flow (adiabatic)');
  });
});

describe('the heat flow of every condition type', () => {
  // A 200 mm wide, 108 mm thick insulation slab (k 0.04): the interior below
  // at 20 °C, the exterior above at 0 °C with h 25. One-dimensional, so the
  // linear elements give the hand figures exactly.
  const slab = rectangle('r1', 'wool', 0, 0, 200, 108);
  const wool = [{ id: 'wool', conductivity: 0.04 }];
  const film = (0.2 * 20) / (0.108 / 0.04 + 1 / 25 + 1 / 7.69);
  const Q: Record<BoundaryConditionType, number> = {
    convective: film,
    // The combined film coefficient already holds the radiative share.
    combined: film,
    fixed_temp: (0.2 * 20) / (0.108 / 0.04 + 1 / 25),
    adiabatic: 0,
  };

  it.each(BOUNDARY_CONDITION_TYPES)(
    'a %s interior: the engine reports the hand figure, the checks count it and it balances',
    (type) => {
      const conditions: CalcBoundaryCondition[] = [
        {
          id: 'int',
          type,
          temperature: 20,
          filmCoefficient: 7.69,
          tag: 'interior',
          edges: [{ regionId: 'r1', edgeIndex: 0 }],
        },
        convective('ext', 0, 25, 'exterior', [{ regionId: 'r1', edgeIndex: 2 }]),
      ];
      const mesh = gridMesh(evenly(0, 200, 10), evenly(0, 108, 9));
      const system = assembleSystem([slab], conditions, wool, mesh);
      const results = computePostProcess(
        [slab],
        conditions,
        wool,
        mesh,
        solveCholesky(system.cooMap, system.F, system.N),
      );
      expect(results.total_heat_flow).toBeCloseTo(Q[type], 10);
      const [inside, outside] = conditionHeatFlows(conditions, results, [slab]);
      expect(inside).toBeCloseTo(results.total_heat_flow, 10);
      expect(inside! + outside!).toBeCloseTo(0, 10);
    },
  );

  it('balances a fixed edge and a film edge that share a corner node', () => {
    // The bottom held at 20 °C; the film runs up the right side from the bottom right corner and over the top.
    const conditions = [
      fixed('int', 20, 'interior', 0),
      convective('ext', 0, 8, 'exterior', [
        { regionId: 'r1', edgeIndex: 1 },
        { regionId: 'r1', edgeIndex: 2 },
      ]),
    ];
    const results = solveWall(conditions);
    const [inside, outside] = conditionHeatFlows(conditions, results, [wall]);
    expect(inside).toBeGreaterThan(1);
    expect(inside).toBeCloseTo(results.total_heat_flow, 10);
    expect(Math.abs(inside! + outside!)).toBeLessThan(1e-10);
  });
});

describe('an insulation ring held at 60 °C inside and 0 °C outside, calculated as the page does', () => {
  it('reports 2 pi k dT / ln 2, balances, and shows no fRsi as passing', async () => {
    const { project } = readProjectText(
      readFileSync(resolve(__dirname, '../../tests/fixtures/insulation-ring.korv.json'), 'utf8'),
    );
    const replies: WorkerReply[] = [];
    const handler = createRequestHandler(workerEngine(mesher), (reply) => replies.push(reply));
    await handler.handle({
      type: 'solve',
      ...engineRecordsOf(project),
      meshSettings: project.meshSettings,
      solverSettings: project.solverSettings,
    });
    const reply = replies.at(-1)!;
    if (reply.type !== 'solve-result') throw new Error(`no result: ${JSON.stringify(reply)}`);
    const analytic = (2 * Math.PI * 0.04 * 60) / Math.log(2);
    expect(Math.abs(reply.total_heat_flow! - analytic) / analytic).toBeLessThan(2e-3);
    expect(reply.frsi ?? null).toBeNull();
    const results = { ...reply, frsi: reply.frsi ?? null } as CheckedResults;
    const report = runResultChecks(results, project.regions, project.boundaryConditions);
    const byId = new Map(report.checks.map((c) => [c.id, c]));
    expect(byId.get('energy-balance')!.status).toBe('pass');
    expect(byId.get('energy-balance')!.detail).toMatch(/^\|Q_int\| = 21\.7\d\d W\/m, \|Q_ext\| = 21\.7\d\d W\/m/);
    expect([byId.get('frsi-threshold')!.status, byId.get('frsi-threshold')!.detail]).toEqual([
      'warning',
      'fRsi not available: the interior BC is not convective (no surface film)',
    ]);
    expect(report.overallPass).toBe(false);
  });
});

describe('the other checks', () => {
  const tri = (n: number) => Array.from({ length: n }, () => ({ n0: 0, n1: 1, n2: 2 }));
  const needle = [
    { x: 0, y: 0 },
    { x: 100, y: 0 },
    { x: 50, y: 5 },
  ];
  const fair = [
    { x: 0, y: 0 },
    { x: 10, y: 0 },
    { x: 5, y: 8 },
  ];
  function field(overrides: Partial<CheckedResults>): CheckedResults {
    return {
      temperatures: [],
      heat_fluxes: [],
      mesh: meshFromLists(fair, []),
      frsi: null,
      min_temp: 0,
      max_temp: 20,
      ...overrides,
    };
  }

  it.each([
    [0, 0, 'pass', 'All 0 elements have min angle ≥ 15°'],
    [3, 397, 'pass', '3/400 elements (0.75%) with min angle < 15° (< 1% threshold)'],
    [4, 396, 'warning', '4/400 elements (1.0%) with min angle < 15°'],
  ])('mesh quality with %i poor of %i fair elements', (poor, good, status, detail) => {
    const nodes = [...needle, ...fair];
    const triangles = [...tri(poor), ...Array.from({ length: good }, () => ({ n0: 3, n1: 4, n2: 5 }))];
    const temperatures = nodes.map(() => 10);
    const c = runResultChecks(field({ mesh: meshFromLists(nodes, triangles), temperatures }), [], []).checks[2]!;
    expect([c.status, c.detail]).toEqual([status, detail]);
  });

  it.each([
    [0.72, 'pass', 'fRsi = 0.720 — no mould risk (EN ISO 13788)'],
    [0.719, 'fail', 'fRsi = 0.719 — mould risk (EN ISO 13788)'],
    [null, 'na', 'fRsi not available (requires interior/exterior BCs)'],
  ])('fRsi %s', (frsi, status, detail) => {
    const c = runResultChecks(field({ frsi }), [], []).checks[4]!;
    expect([c.status, c.detail]).toEqual([status, detail]);
  });

  it('judges the temperature range by the nodes of triangles only', () => {
    // Node 3 belongs to no triangle and carries the 0 °C of a node never solved for.
    const nodes = [...fair, { x: 50, y: 50 }];
    const results = field({
      mesh: meshFromLists(nodes, [{ n0: 0, n1: 1, n2: 2 }]),
      temperatures: [0.56, 10, 20, 0],
      min_temp: 0,
      max_temp: 20,
    });
    expect(runResultChecks(results, [], []).checks[5]!.detail).toBe('0.6°C to 20.0°C (within reasonable range)');
    const hot = field({ mesh: meshFromLists(nodes, [{ n0: 0, n1: 1, n2: 2 }]), temperatures: [-60, 0, 120, 0] });
    const c = runResultChecks(hot, [], []).checks[5]!;
    expect([c.status, c.detail]).toEqual([
      'warning',
      'Physically unreasonable: min -60.0°C < -50°C, max 120.0°C > 100°C',
    ]);
  });

  it('measures the smallest angle, 0 for a degenerate triangle', () => {
    expect(triangleMinAngle(meshFromLists(fair, []), 0, 1, 2)).toBeCloseTo((Math.atan2(8, 5) * 180) / Math.PI, 10);
    expect(triangleMinAngle(meshFromLists([fair[0]!, fair[0]!, fair[1]!], []), 0, 1, 2)).toBe(0);
  });
});
