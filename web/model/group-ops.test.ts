import { describe, expect, it, vi } from 'vitest';
import { Editor } from './editor';
import { createDefaultProject, type BoundaryCondition, type Group, type Point, type Region } from './project';
import { sampleResults } from './sample-results';
import { rect } from './test-shapes';

const region = (id: string, vertices: Point[]): Region => ({
  id,
  name: id,
  materialId: 'wood',
  vertices,
  layerId: 'layer-1',
});
const bc = (id: string, edges: [string, number][]): BoundaryCondition => ({
  id,
  name: id,
  type: 'adiabatic',
  temperature: 0,
  filmCoefficient: 0,
  emissivity: 0,
  tag: 'adiabatic',
  edges: edges.map(([regionId, edgeIndex]) => ({ regionId, edgeIndex })),
});
const group = (id: string, regionIds: string[], bcIds: string[] = [], origin: Point = { x: 0, y: 0 }): Group => ({
  id,
  name: id,
  regionIds,
  bcIds,
  origin,
  sourceFile: `${id}.korv.json`,
});

function editorWithGroups(): Editor {
  const editor = new Editor();
  editor.replaceProject({
    ...createDefaultProject(),
    regions: [region('r1', rect(0, 0, 10, 10)), region('r2', rect(10, 0, 10, 10)), region('r3', rect(100, 0, 10, 10))],
    boundaryConditions: [
      bc('bc1', [['r1', 0]]),
      bc('bc2', [
        ['r2', 1],
        ['r3', 1],
      ]),
      bc('bc3', [['r3', 2]]),
    ],
    groups: [
      group('grp-1', ['r1', 'r2', 'r-gone'], ['bc1'], { x: 0, y: 0 }),
      group('grp-2', ['r3'], [], { x: 100, y: 0 }),
    ],
  });
  return editor;
}

describe('findGroupAtPoint', () => {
  it.each<[string, Point, string | null]>([
    ['inside the members', { x: 5, y: 5 }, 'grp-1'],
    ['on the grown edge', { x: -4, y: 14 }, 'grp-1'],
    ['just beyond it', { x: -4.01, y: 5 }, null],
    ['in the second group', { x: 105, y: -3 }, 'grp-2'],
    ['between the groups', { x: 50, y: 5 }, null],
  ])('%s', (_, point, id) => {
    expect(editorWithGroups().findGroupAtPoint(point)?.id ?? null).toBe(id);
  });

  it('skips a group whose members are all gone or too small', () => {
    const editor = new Editor();
    editor.replaceProject({
      ...createDefaultProject(),
      regions: [region('r1', rect(0, 0, 10, 10).slice(0, 2)), region('r2', rect(0, 0, 10, 10))],
      groups: [group('grp-a', ['r1', 'missing']), group('grp-b', ['r2'])],
    });
    expect(editor.findGroupAtPoint({ x: 1, y: 1 })?.id).toBe('grp-b');
  });
});

describe('selectGroup', () => {
  it('selects every member id in list order, also ids no region bears', () => {
    const editor = editorWithGroups();
    editor.selectRegion('r3');
    const listener = vi.fn();
    editor.onSelectionChange(listener);
    editor.selectGroup('grp-1');
    expect([...editor.selection.getSelectedRegionIds()]).toEqual(['r1', 'r2', 'r-gone']);
    expect(listener).toHaveBeenCalledTimes(4);
    editor.selectGroup('grp-9');
    expect(editor.selection.getSelectedRegionIds().size).toBe(3);
  });
});

describe('moveGroup', () => {
  it('a group drag is one step that undo reverses for the regions and the origin alike', () => {
    const editor = editorWithGroups();
    const before = editor.project;
    for (let i = 0; i < 10; i++) editor.moveGroup('grp-1', 2, -1);
    expect(editor.project.groups[0]!.origin).toEqual({ x: 20, y: -10 });
    expect(editor.project.regions[1]!.vertices[0]).toEqual({ x: 30, y: -10 });
    editor.commitMove();
    expect(editor.undoRedo.undoStack).toHaveLength(1);
    editor.undo();
    expect(editor.project).toEqual(before);
    editor.redo();
    expect(editor.project.groups[0]!.origin).toEqual({ x: 20, y: -10 });
    expect(editor.project.regions[2]).toEqual(before.regions[2]);
  });

  it('an unknown group moves nothing', () => {
    const editor = editorWithGroups();
    const before = editor.project;
    editor.moveGroup('grp-9', 5, 5);
    editor.commitMove();
    expect(editor.project).toBe(before);
    expect(editor.undoRedo.canUndo()).toBe(false);
  });
});

describe('deleteGroup', () => {
  it('removes members, own conditions, references to members and conditions left empty; undo brings all back but not results', () => {
    const editor = editorWithGroups();
    editor.groupResults.set('grp-1', sampleResults());
    editor.selectRegion('r3');
    const before = editor.project;
    editor.deleteGroup('grp-1');
    const p = editor.project;
    expect(p.regions.map((r) => r.id)).toEqual(['r3']);
    expect(p.boundaryConditions.map((c) => [c.id, c.edges.map((e) => e.regionId)])).toEqual([
      ['bc2', ['r3']],
      ['bc3', ['r3']],
    ]);
    expect(p.groups.map((g) => g.id)).toEqual(['grp-2']);
    expect(editor.groupResults.has('grp-1')).toBe(false);
    expect(editor.getSelectedRegions()).toEqual([]);
    editor.undo();
    expect(editor.project).toEqual(before);
    expect(editor.groupResults.has('grp-1')).toBe(false);
  });

  it('an unknown id records nothing but still clears the selection and notifies', () => {
    const editor = editorWithGroups();
    editor.selectRegion('r1');
    const notified = vi.fn();
    editor.onChange(notified);
    editor.deleteGroup('grp-9');
    expect(editor.undoRedo.canUndo()).toBe(false);
    expect(editor.getSelectedRegions()).toEqual([]);
    expect(notified).toHaveBeenCalledTimes(1);
  });
});

describe('ungroupGroup', () => {
  it('removes the group record only and keeps the selection; undo brings it back', () => {
    const editor = editorWithGroups();
    editor.groupResults.set('grp-2', sampleResults());
    editor.selectRegion('r3');
    const before = editor.project;
    editor.ungroupGroup('grp-2');
    expect(editor.project.groups.map((g) => g.id)).toEqual(['grp-1']);
    expect(editor.project.regions).toBe(before.regions);
    expect(editor.groupResults.has('grp-2')).toBe(false);
    expect(editor.getSelectedRegions().map((r) => r.id)).toEqual(['r3']);
    editor.undo();
    expect(editor.project).toEqual(before);
    editor.ungroupGroup('grp-9');
    expect(editor.undoRedo.canUndo()).toBe(false);
  });
});
