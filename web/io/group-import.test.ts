import { describe, expect, it } from 'vitest';
import { nextBcId, nextRegionId, syncRegionIdCounter } from '../model/ids';
import { createDefaultProject, type Project, type Region } from '../model/project';
import { builtInMaterials } from '../model/material-library';
import { groupName, groupTargetX, planDrawingImport, planModelImport } from './group-import';

const rect = (id: string, x1: number, x2: number, materialId = 'concrete'): Region => ({
  id,
  name: id,
  materialId,
  vertices: [
    { x: x1, y: 0 },
    { x: x2, y: 0 },
    { x: x2, y: 100 },
    { x: x1, y: 100 },
  ],
  layerId: 'layer-2',
});

function project(regions: Region[]): Project {
  return { ...createDefaultProject(), regions };
}

describe('Import as Group placement and names', () => {
  it.each([
    [[], 0],
    [[rect('a', 0, 312.5)], 362.5],
    [[rect('a', -300, -100)], -50],
  ])('the imported model starts at the target x', (regions, target) => {
    expect(groupTargetX(project(regions))).toBe(target);
  });

  it.each([
    ['wall.korv.json', 'wall'],
    ['detail.thmx', 'detail'],
    ['plan.dxf', 'plan'],
    ['noext', 'noext'],
  ])('%s names the group %s', (file, name) => expect(groupName(file)).toBe(name));
});

describe('planModelImport', () => {
  it('shifts, re-ids, moves to the active layer and keeps only conditions with an imported edge', () => {
    const here = project([rect('r1', 0, 312.5)]);
    syncRegionIdCounter(here.regions);
    const read = project([rect('r1', 10, 60), rect('r2', 60, 110)]);
    read.boundaryConditions = [
      {
        id: 'bc1',
        name: 'in',
        type: 'convective',
        temperature: 20,
        filmCoefficient: 7.69,
        emissivity: 0.9,
        tag: 'interior',
        edges: [{ regionId: 'r2', edgeIndex: 1 }],
      },
      {
        id: 'bc2',
        name: 'lost',
        type: 'convective',
        temperature: 0,
        filmCoefficient: 25,
        emissivity: 0.9,
        tag: 'exterior',
        edges: [{ regionId: 'r9', edgeIndex: 0 }],
      },
    ];
    const plan = planModelImport(here, read, 'wall.korv.json', 1234);
    expect(plan.regions.map((r) => r.vertices[0]!.x)).toEqual([362.5, 412.5]);
    expect(plan.regions.every((r) => r.layerId === here.activeLayerId)).toBe(true);
    const ids = plan.regions.map((r) => r.id);
    expect(ids).not.toContain('r1');
    expect(plan.conditions).toHaveLength(1);
    expect(plan.conditions[0]!.edges).toEqual([{ regionId: ids[1], edgeIndex: 1 }]);
    expect(plan.group).toEqual({
      id: 'grp-1234',
      name: 'wall',
      regionIds: ids,
      bcIds: [plan.conditions[0]!.id],
      origin: { x: 362.5, y: 0 },
      sourceFile: 'wall.korv.json',
    });
    // The counters only moved forward.
    expect(Number(nextRegionId().slice(1))).toBeGreaterThan(Number(ids[1]!.slice(1)));
    expect(Number(nextBcId().slice(2))).toBeGreaterThan(Number(plan.conditions[0]!.id.slice(2)));
  });

  it('keeps an equal material once and re-ids a different one under the same id', () => {
    const here = project([rect('r1', 0, 10, 'foam')]);
    here.materials = [
      { id: 'foam', name: 'Foam', conductivity: 0.03, emissivity: 0.9, category: 'insulation', color: '#fff' },
    ];
    const read = project([rect('r1', 0, 10, 'foam'), rect('r2', 10, 20, 'brick')]);
    read.materials = [
      { id: 'foam', name: 'Foam', conductivity: 0.3, emissivity: 0.9, category: 'insulation', color: '#fff' },
      { id: 'brick', name: 'Brick', conductivity: 0.77, emissivity: 0.9, category: 'solid', color: '#a00' },
    ];
    const plan = planModelImport(here, read, 'x.json');
    expect(plan.materials.map((m) => [m.id, m.conductivity])).toEqual([
      ['foam-2', 0.3],
      ['brick', 0.77],
    ]);
    expect(plan.regions.map((r) => r.materialId)).toEqual(['foam-2', 'brick']);
    const same = planModelImport(here, { ...read, materials: [here.materials[0]!] }, 'x.json');
    expect(same.materials).toEqual([]);
    expect(same.regions[0]!.materialId).toBe('foam');
  });

  it('an empty file brings no group', () => {
    expect(planModelImport(project([]), project([]), 'empty.json').group).toBeNull();
  });
});

describe('planDrawingImport', () => {
  it('brings copies of the built-in materials its regions take that the project lacks', () => {
    const plan = planDrawingImport(
      project([]),
      [rect('d1', 0, 10), rect('d2', 10, 20), rect('d3', 20, 30, 'none')],
      'd.dxf',
    );
    expect(plan.materials).toEqual([builtInMaterials.find((m) => m.id === 'concrete')]);
    const own = project([]);
    own.materials = [{ ...plan.materials[0]!, conductivity: 1.9 }];
    expect(planDrawingImport(own, [rect('d1', 0, 10)], 'd.dxf').materials).toEqual([]);
  });
});

describe('a model that cannot be moved beside the project', () => {
  it.each([
    ['a drawing', (here: Project) => planDrawingImport(here, [rect('d1', -1.7e308, -1e308)], 'far.dxf')],
    ['a model', (here: Project) => planModelImport(here, project([rect('m1', -1.7e308, 0)]), 'far.json')],
  ])('%s is refused, and no id is drawn', (_label, plan) => {
    const here = project([rect('r1', 0, 1.7e308)]);
    const next = nextRegionId();
    expect(() => plan(here)).toThrow(
      'The model cannot be placed beside the project: moved there, its coordinates would no longer be finite numbers.',
    );
    expect(nextRegionId()).toBe(`r${Number(next.slice(1)) + 1}`);
  });
});
