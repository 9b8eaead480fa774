// @vitest-environment happy-dom
// The mesh tab's figures and budget warning describe the model they were made
// from, and go when another model takes its place.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { PackedMeshResultReply } from '../../engine/worker-protocol';
import { Editor } from '../../model/editor';
import { createDefaultProject } from '../../model/project';
import { rect } from '../../model/test-shapes';
import { MeshPanel } from './mesh-panel';

let answer: (reply: PackedMeshResultReply) => void = () => {};
vi.mock('../../engine/worker-client', () => ({
  getAnalysisClient: () => ({
    request: () => new Promise<PackedMeshResultReply>((resolve) => (answer = resolve)),
  }),
}));

const budgetReply: PackedMeshResultReply = {
  type: 'packed-mesh-result',
  requestId: 1,
  mesh: { nodeXY: new Float64Array([0, 0, 10, 0, 0, 10]), triangleCorners: new Uint32Array([0, 1, 2, 0]) },
  nodeCount: 3,
  elementCount: 1,
  quality: { minAngle: 45, maxAngle: 90, avgAngle: 60, maxAspectRatio: 1.41, badTriangles: 0, totalTriangles: 1 },
  triMinAngles: new Float64Array([45]),
  vertexBudgetReached: true,
};

function setUp() {
  const editor = new Editor();
  editor.addRegion(rect(0, 0, 10, 10));
  const container = document.createElement('div');
  const panel = new MeshPanel(container, editor);
  const report = () => [
    container.querySelector('.mesh-status')!.textContent,
    container.querySelector('.mesh-info')!.textContent,
  ];
  return { editor, panel, report };
}

async function generated(panel: MeshPanel): Promise<void> {
  const done = panel.generateMesh();
  answer(budgetReply);
  await done;
}

beforeEach(() => {
  answer = () => {};
});

describe('the mesh report', () => {
  it.each<[string, 'gone' | 'kept', (editor: Editor) => void]>([
    ['another project replaces the model', 'gone', (e) => e.replaceProject(createDefaultProject())],
    ['an import drops the preview', 'gone', (e) => (e.previewMesh = null)],
    ['a region is drawn', 'kept', (e) => e.addRegion(rect(20, 0, 10, 10))],
  ])('when %s, the figures and the warning are %s', async (_, fate, change) => {
    const kept = fate === 'kept';
    const { editor, panel, report } = setUp();
    await generated(panel);
    const shown = report();
    expect(shown[0]).toContain('⚠');
    expect(shown[1]).toContain('Nodes3');
    change(editor);
    editor.notifyChange();
    expect(report()).toEqual(kept ? shown : ['', '']);
    expect(editor.previewMesh !== null).toBe(kept);
  });

  it('drops a preview that arrives after another project came in', async () => {
    const { editor, panel, report } = setUp();
    const done = panel.generateMesh();
    editor.replaceProject(createDefaultProject());
    editor.notifyChange();
    answer(budgetReply);
    await done;
    expect(report()).toEqual(['', '']);
    expect(editor.previewMesh).toBeNull();
  });
});
