// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '../../model/editor';
import type { Project } from '../../model/project';
import type { SelectTool } from './select-tool';
import { at, click, drag, rect, toolEditor } from './tool-test-kit';

let editor: ReturnType<typeof toolEditor>;
let select: SelectTool;

function gridSnap(on: boolean): void {
  editor.updateProject((draft: Project) => {
    draft.grid.snap = on;
  });
}

function vertices(id: string) {
  return editor.project.regions.find((r) => r.id === id)!.vertices;
}

function selected(): string[] {
  return [...editor.selection.getSelectedRegionIds()];
}

function withCondition(e: Editor): string {
  e.updateProject((draft: Project) => {
    draft.boundaryConditions.push({
      id: 'bc-test',
      name: 'Interior',
      type: 'convective',
      temperature: 20,
      filmCoefficient: 7.69,
      emissivity: 0.9,
      tag: 'interior',
      edges: [],
    });
  });
  e.activeBcId = 'bc-test';
  return 'bc-test';
}

beforeEach(() => {
  editor = toolEditor();
  select = editor.toolManager.active as SelectTool;
  gridSnap(false);
});

describe('presses near an edge', () => {
  it('select a region thinner than the edge tolerance when nothing takes edge clicks', () => {
    const foil = editor.addRegion(rect(0, 0, 200, 4));
    editor.selectRegion(null);
    const edgeClicks = vi.fn();
    editor.onEdgeClick(edgeClicks);
    click(editor, 100, 2);
    expect(selected()).toEqual([foil]);
    expect(edgeClicks).not.toHaveBeenCalled();
  });

  it('hit the region under the pointer, not the one under the snapped point', () => {
    gridSnap(true);
    const left = editor.addRegion(rect(0, 0, 100, 50));
    editor.addRegion(rect(100, 0, 100, 50));
    editor.selectRegion(null);
    // (97, 25) snaps to the shared edge's midpoint (100, 25).
    expect(at(editor, 97, 25).snappedPos).toEqual({ x: 100, y: 25 });
    click(editor, 97, 25);
    expect(selected()).toEqual([left]);
  });

  it('assign only on the boundary tab with a condition of this project', () => {
    const id = editor.addRegion(rect(0, 0, 100, 50));
    editor.selectRegion(null);
    const edgeClicks = vi.fn();
    editor.onEdgeClick(edgeClicks);
    withCondition(editor);

    editor.activeTab = 'geometry';
    click(editor, 50, 2);
    expect(edgeClicks).not.toHaveBeenCalled();
    expect(selected()).toEqual([id]);

    editor.selectRegion(null);
    editor.activeTab = 'boundary';
    click(editor, 50, 2, true);
    expect(edgeClicks).toHaveBeenCalledWith(id, 0, true);
    expect(selected()).toEqual([]);

    editor.activeBcId = 'bc-of-another-project';
    click(editor, 50, 2);
    expect(edgeClicks).toHaveBeenCalledTimes(1);
    expect(selected()).toEqual([id]);
  });

  it('forgets the active condition when the project is replaced', () => {
    withCondition(editor);
    editor.replaceProject(editor.project);
    expect(editor.activeBcId).toBeNull();
  });

  it('drag the edge of a selected region on the geometry tab, as one undo step', () => {
    const id = editor.addRegion(rect(0, 0, 100, 50));
    const steps = editor.undoRedo.undoStack.length;
    // The press snaps to the edge's midpoint (50, 0); the moved edge attracts nothing after.
    drag(editor, [
      [50, 1],
      [50, 11],
      [50, 21],
    ]);
    expect(vertices(id)).toEqual([
      { x: 0, y: 21 },
      { x: 100, y: 21 },
      { x: 100, y: 50 },
      { x: 0, y: 50 },
    ]);
    expect(editor.undoRedo.undoStack.length).toBe(steps + 1);
    editor.undo();
    expect(vertices(id)).toEqual(rect(0, 0, 100, 50));
  });
});

describe('vertex and region drags', () => {
  it('move a vertex as one undo step, which undo takes back; a still press makes none', () => {
    const id = editor.addRegion(rect(0, 0, 100, 50));
    const steps = editor.undoRedo.undoStack.length;
    click(editor, 100, 50);
    expect(editor.undoRedo.undoStack.length).toBe(steps);
    drag(editor, [
      [100, 50],
      [120, 60],
      [130, 70],
    ]);
    expect(vertices(id)[2]).toEqual({ x: 130, y: 70 });
    expect(editor.undoRedo.undoStack.length).toBe(steps + 1);
    editor.undo();
    expect(vertices(id)).toEqual(rect(0, 0, 100, 50));
  });

  it('do not snap what they drag to itself', () => {
    const id = editor.addRegion(rect(0, 0, 100, 50));
    // 4 mm from where it started: the vertex would snap back onto itself.
    drag(editor, [
      [0, 0],
      [2, 0],
      [4, 0],
    ]);
    expect(vertices(id)[0]).toEqual({ x: 4, y: 0 });

    const other = editor.addRegion(rect(300, 0, 50, 50));
    editor.selectRegion(id);
    // The region is grabbed at (50, 25) and moved by 3 mm: nothing of its own attracts the pointer.
    drag(editor, [
      [50, 25],
      [53, 25],
    ]);
    expect(vertices(id)[1]).toEqual({ x: 103, y: 0 });
    expect(vertices(other)).toEqual(rect(300, 0, 50, 50));
  });

  it('move every selected region by the snapped pointer, grid steps with the grid snap on', () => {
    gridSnap(true);
    const a = editor.addRegion(rect(0, 0, 100, 50));
    const b = editor.addRegion(rect(200, 0, 50, 50));
    editor.selectRegion(a);
    const steps = editor.undoRedo.undoStack.length;
    // Shift adds b to the selection; (222, 21) snaps to (220, 20), (233, 23) to (235, 25).
    drag(
      editor,
      [
        [222, 21],
        [233, 23],
      ],
      true,
    );
    expect(vertices(a)[0]).toEqual({ x: 15, y: 5 });
    expect(vertices(b)[0]).toEqual({ x: 215, y: 5 });
    expect(editor.undoRedo.undoStack.length).toBe(steps + 1);
  });

  it('Shift-click deselects; the drag that follows moves the rest', () => {
    const a = editor.addRegion(rect(0, 0, 100, 50));
    const b = editor.addRegion(rect(200, 0, 50, 50));
    editor.addToSelection(a);
    drag(
      editor,
      [
        [225, 25],
        [235, 25],
      ],
      true,
    );
    expect(selected()).toEqual([a]);
    expect(vertices(a)[0]).toEqual({ x: 10, y: 0 });
    expect(vertices(b)[0]).toEqual({ x: 200, y: 0 });
  });
});

describe('boxes', () => {
  beforeEach(() => {
    editor.addRegion(rect(0, 0, 100, 50));
    editor.addRegion(rect(150, 0, 100, 50));
    editor.selectRegion(null);
  });

  const ids = () => editor.project.regions.map((r) => r.id);

  it.each([
    ['left to right takes what lies wholly inside', [-10, -10], [120, 60], [0]],
    ['right to left takes what it touches', [200, 60], [50, -10], [0, 1]],
    ['right to left inside a region takes it', [60, 30], [40, 20], [0]],
    ['a box under half a millimetre takes nothing', [300, 300], [300.3, 300.4], []],
  ])('%s', (_label, from, to, expected) => {
    drag(editor, [from as [number, number], to as [number, number]]);
    expect(selected()).toEqual(expected.map((i) => ids()[i]));
  });

  it('on the boundary tab with an active condition hands over the edges whose midpoints it holds, at once', () => {
    withCondition(editor);
    editor.activeTab = 'boundary';
    editor.selectRegion(ids()[1]!);
    const boxes = vi.fn();
    editor.onEdgeBox(boxes);
    drag(editor, [
      [-10, -10],
      [60, 40],
    ]);
    expect(boxes).toHaveBeenCalledTimes(1);
    expect(boxes.mock.calls[0]![0]).toEqual([
      { regionId: ids()[0], edgeIndex: 0 },
      { regionId: ids()[0], edgeIndex: 3 },
    ]);
    // The press on empty space cleared the selection; the box leaves it so.
    expect(selected()).toEqual([]);
  });

  it('without a listener for whole boxes, hands the edges over as additive edge clicks', () => {
    withCondition(editor);
    editor.activeTab = 'boundary';
    const edgeClicks = vi.fn();
    editor.onEdgeClick(edgeClicks);
    drag(editor, [
      [-10, -10],
      [60, 40],
    ]);
    expect(edgeClicks.mock.calls).toEqual([
      [ids()[0], 0, true],
      [ids()[0], 3, true],
    ]);
  });

  it('on the boundary tab without an active condition selects as anywhere else', () => {
    editor.activeTab = 'boundary';
    const boxes = vi.fn();
    editor.onEdgeBox(boxes);
    drag(editor, [
      [-10, -10],
      [120, 60],
    ]);
    expect(boxes).not.toHaveBeenCalled();
    expect(selected()).toEqual([ids()[0]]);
  });
});

describe('hidden layers', () => {
  it('put their regions out of reach of clicks, boxes and the snap', () => {
    const id = editor.addRegion(rect(0, 0, 100, 50));
    editor.selectRegion(null);
    editor.updateProject((draft: Project) => {
      const layer = draft.layers.find((l) => l.id === draft.regions[0]!.layerId)!;
      layer.visible = false;
    });
    click(editor, 50, 25);
    expect(selected()).toEqual([]);
    drag(editor, [
      [-10, -10],
      [120, 60],
    ]);
    expect(selected()).toEqual([]);
    expect(at(editor, 1, 1).snappedPos).toBeNull();
    expect(editor.project.regions.map((r) => r.id)).toEqual([id]);
  });
});

describe('overlapping regions', () => {
  let first: string;
  let second: string;

  beforeEach(() => {
    first = editor.addRegion(rect(0, 0, 100, 50));
    second = editor.addRegion(rect(50, 0, 100, 50));
    editor.selectRegion(null);
  });

  it('Tab cycles through the regions under the press until the pointer moves away', () => {
    click(editor, 75, 25);
    expect(selected()).toEqual([first]);
    editor.toolManager.dispatchKeyDown('Tab');
    expect(selected()).toEqual([second]);
    editor.toolManager.dispatchKeyDown('Tab');
    expect(selected()).toEqual([first]);
    editor.toolManager.dispatchMouseMove(at(editor, 90, 25));
    editor.toolManager.dispatchKeyDown('Tab');
    expect(selected()).toEqual([first]);
  });

  it('counts the regions under the hovering pointer', () => {
    editor.toolManager.dispatchMouseMove(at(editor, 75, 25));
    expect(editor.overlapCount).toBe(2);
    editor.toolManager.dispatchMouseMove(at(editor, 25, 25));
    expect(editor.overlapCount).toBe(1);
  });

  it('a right-click lists them, with their materials, as text; a row picks one', () => {
    click(editor, 75, 25, false, 2);
    const rows = [...document.querySelectorAll('.region-pick-row')];
    expect(rows.map((r) => r.textContent)).toEqual([
      `Region 1 (${editor.project.materials[0]!.name})`,
      `Region 2 (${editor.project.materials[0]!.name})`,
    ]);
    (rows[1] as HTMLElement).click();
    expect(selected()).toEqual([second]);
    expect(document.querySelector('.region-pick-menu')).toBeNull();

    click(editor, 25, 25, false, 2);
    expect(document.querySelector('.region-pick-menu')).toBeNull();
  });
});

it('a change of tool in the middle of a drag keeps what was dragged as one undo step', () => {
  const id = editor.addRegion(rect(0, 0, 100, 50));
  const steps = editor.undoRedo.undoStack.length;
  editor.toolManager.dispatchMouseDown(at(editor, 50, 25), 0);
  editor.toolManager.dispatchMouseMove(at(editor, 60, 25));
  editor.toolManager.setTool('polygon');
  expect(vertices(id)[0]).toEqual({ x: 10, y: 0 });
  expect(editor.undoRedo.undoStack.length).toBe(steps + 1);
  expect(select.dragging).toBe(false);
});
