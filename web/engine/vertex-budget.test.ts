// The mesh reply says when refinement stopped at the vertex budget, so the
// mesh panel can tell the user that the mesh is coarser than asked.
import { expect, it } from 'vitest';
import { rectangle } from './analysis-test-models';
import { REFINEMENT_VERTEX_BUDGET } from './mesh-settings';
import { standInEngine } from './stand-in-engine';
import { createRequestHandler } from './worker-requests';
import type { EngineMesh, WorkerEngine } from './analysis-engine';
import type { CalcRegion, WorkerReply } from './worker-protocol';

const square: CalcRegion = rectangle('r1', 'm', 0, 0, 10, 10);

function engineAdding(added: number): WorkerEngine {
  const mesh: EngineMesh = {
    nodes: [...square.vertices, ...Array.from({ length: added }, (_, i) => ({ x: 1 + i * 1e-5, y: 5 }))],
    triangles: [{ n0: 0, n1: 1, n2: 2, region_index: 0 }],
  };
  return standInEngine(mesh);
}

it.each([
  [REFINEMENT_VERTEX_BUDGET - 1, false],
  [REFINEMENT_VERTEX_BUDGET, true],
])('a mesh with %i added vertices reports the budget reached: %s', async (added, reached) => {
  const replies: WorkerReply[] = [];
  await createRequestHandler(engineAdding(added), (reply) => replies.push(reply)).handle({
    type: 'mesh',
    // The same corner twice counts once.
    regions: [square, { ...square, id: 'r2' }],
    maxEdgeLength: 1,
  });
  const result = replies.at(-1)!;
  expect(result.type === 'mesh-result' && result.vertexBudgetReached).toBe(reached);
});
