// Both forms of a solve's result, plain and packed, through the real request
// handling (on a stand-in engine), read back as the same `Results`.
import { describe, expect, it } from 'vitest';
import { previewFromReply, resultsFromReply } from './results-from-reply';
import { standInEngine } from './stand-in-engine';
import { createRequestHandler } from './worker-requests';
import type { EngineMesh } from './analysis-engine';
import { meshLists } from './analysis-test-models';
import { meshFromLists } from '../model/mesh-record';
import type { SolveRequest, WorkerReply } from './worker-protocol';

// Node 3 lies in no triangle: the solution leaves it at 0 °C.
const mesh: EngineMesh = meshFromLists(
  [
    { x: 0, y: 0 },
    { x: 10, y: 0 },
    { x: 0, y: 10 },
    { x: 10, y: 10 },
  ],
  [{ n0: 0, n1: 1, n2: 2, region_index: 0 }],
);

const engine = standInEngine(mesh, {
  assembleSystem: () => ({
    values: new Float64Array(),
    colIdx: new Int32Array(),
    rowPtr: new Int32Array(),
    F: new Float64Array(),
    N: 4,
  }),
  solveCholesky: () => new Float64Array([0.56, 10, 20, 0]),
  solveCG: () => new Float64Array([0.56, 10, 20, 0]),
  computePostProcess: (_r, _b, _m, m, temperatures) => ({
    temperatures,
    heat_fluxes: [{ qx: 1.5, qy: -2 }],
    u_factor: 0.5,
    min_temp: 0,
    max_temp: 20,
    total_heat_flow: 10,
    mesh: m,
    frsi: 0.8,
    frsi_point: { x: 1, y: 2 },
    min_interior_surface_temp: 17,
  }),
});

async function solve(packed: boolean): Promise<{ reply: WorkerReply; transferred: number }> {
  let last: WorkerReply | null = null;
  let transferred = 0;
  const handler = createRequestHandler(engine, (reply, transfer) => {
    transferred = transfer?.length ?? 0;
    last = structuredClone(reply, { transfer: transfer ?? [] });
  });
  const request: SolveRequest = {
    type: 'solve',
    regions: [],
    bcs: [],
    materials: [],
    meshSettings: {},
    solverSettings: { maxIterations: 10, convergenceTolerance: 1e-10, solver: 'cholesky' },
    packed,
  };
  await handler.handle(request);
  return { reply: last!, transferred };
}

describe('resultsFromReply', () => {
  it('reads the packed reply as the plain one, its four arrays handed over', async () => {
    const plain = await solve(false);
    const packed = await solve(true);
    expect(plain.reply.type).toBe('solve-result');
    expect(packed.reply.type).toBe('packed-solve-result');
    expect(packed.transferred).toBe(4);
    if (plain.reply.type !== 'solve-result' || packed.reply.type !== 'packed-solve-result')
      throw new Error('no result');
    const a = resultsFromReply(plain.reply);
    const b = resultsFromReply(packed.reply);
    expect({ ...b, temperatures: Array.from(b.temperatures) }).toEqual({
      ...a,
      temperatures: Array.from(a.temperatures),
    });
    expect(meshLists(b.mesh).triangles).toEqual([{ n0: 0, n1: 1, n2: 2, region_index: 0 }]);
    expect(b.mesh).toEqual(mesh);
    expect(b.heat_fluxes).toEqual([{ qx: 1.5, qy: -2 }]);
  });

  it('takes the extremes from the nodes of triangles only', async () => {
    const { reply } = await solve(true);
    if (reply.type !== 'packed-solve-result') throw new Error('no result');
    const results = resultsFromReply(reply);
    expect([results.min_temp, results.max_temp, results.psi_value]).toEqual([0.56, 20, null]);
  });
});

describe('previewFromReply', () => {
  it('reads the packed mesh reply as the plain one', async () => {
    const replies: WorkerReply[] = [];
    const handler = createRequestHandler(engine, (reply, transfer) =>
      replies.push(structuredClone(reply, { transfer: transfer ?? [] })),
    );
    await handler.handle({ type: 'mesh', regions: [], maxEdgeLength: 5 });
    await handler.handle({ type: 'mesh', regions: [], maxEdgeLength: 5, packed: true });
    const plain = replies.find((r) => r.type === 'mesh-result');
    const packed = replies.find((r) => r.type === 'packed-mesh-result');
    if (plain?.type !== 'mesh-result' || packed?.type !== 'packed-mesh-result') throw new Error('no mesh');
    const preview = previewFromReply(packed);
    expect(preview.mesh).toEqual(plain.mesh);
    expect(preview.mesh).toEqual(mesh);
    expect(Array.from(preview.triMinAngles)).toEqual(plain.triMinAngles);
    expect([packed.nodeCount, packed.elementCount, packed.vertexBudgetReached]).toEqual([4, 1, false]);
  });
});
