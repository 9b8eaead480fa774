import { describe, expect, it } from 'vitest';
import { produceChange } from '../../model/immutable';
import { createDefaultProject, type BoundaryCondition, type Project } from '../../model/project';
import { rect } from '../../model/test-shapes';
import {
  addLayer,
  deleteLayer,
  renameLayer,
  setLayerMaterial,
  toggleCalcActive,
  toggleVisibility,
} from './layer-changes';

function condition(id: string, edges: BoundaryCondition['edges']): BoundaryCondition {
  return {
    id,
    name: id,
    type: 'convective',
    temperature: 20,
    filmCoefficient: 7.69,
    emissivity: 0,
    tag: 'interior',
    edges,
  };
}

/** Two regions on layer-1, one on layer-2, and conditions touching them in different ways. */
function fixture(): Project {
  const project = createDefaultProject();
  const region = (id: string, layerId: string, x: number) => ({
    id,
    name: id,
    materialId: 'wood',
    vertices: rect(x, 0, 10, 10),
    layerId,
  });
  project.regions = [region('r1', 'layer-1', 0), region('r2', 'layer-1', 20), region('r3', 'layer-2', 40)];
  project.boundaryConditions = [
    condition('onlyDeleted', [{ regionId: 'r1', edgeIndex: 0 }]),
    condition('mixed', [
      { regionId: 'r2', edgeIndex: 1 },
      { regionId: 'r3', edgeIndex: 2 },
    ]),
    condition('justAdded', []),
    condition('elsewhere', [{ regionId: 'r3', edgeIndex: 0 }]),
  ];
  return project;
}

const apply = (project: Project, recipe: Parameters<typeof produceChange<Project>>[1]) =>
  produceChange(project, recipe).next;

describe('deleteLayer', () => {
  it('removes the regions, their edges and only the conditions that lost their last edge here', () => {
    const next = apply(fixture(), deleteLayer('layer-1'));
    expect(next.regions.map((r) => r.id)).toEqual(['r3']);
    expect(next.layers.map((l) => l.id)).toEqual(['layer-2', 'layer-3', 'layer-4']);
    expect(next.activeLayerId).toBe('layer-2');
    expect(next.boundaryConditions.map((bc) => [bc.id, bc.edges.length])).toEqual([
      ['mixed', 1],
      ['justAdded', 0],
      ['elsewhere', 1],
    ]);
  });

  it('refuses to delete the last layer or an unknown one', () => {
    const single = fixture();
    single.layers = single.layers.slice(0, 1);
    expect(produceChange(single, deleteLayer('layer-1')).patches).toEqual([]);
    expect(produceChange(fixture(), deleteLayer('layer-99')).patches).toEqual([]);
  });

  it('keeps the active layer when another one goes', () => {
    expect(apply(fixture(), deleteLayer('layer-3')).activeLayerId).toBe('layer-1');
  });
});

describe('visibility and calculation', () => {
  it.each([
    [
      'hiding also excludes',
      toggleVisibility,
      { visible: true, calcActive: true },
      { visible: false, calcActive: false },
    ],
    [
      'showing keeps excluded',
      toggleVisibility,
      { visible: false, calcActive: false },
      { visible: true, calcActive: false },
    ],
    [
      'including also shows',
      toggleCalcActive,
      { visible: false, calcActive: false },
      { visible: true, calcActive: true },
    ],
    [
      'excluding keeps visible',
      toggleCalcActive,
      { visible: true, calcActive: true },
      { visible: true, calcActive: false },
    ],
  ])('%s', (_name, operation, before, after) => {
    const project = fixture();
    Object.assign(project.layers[0]!, before);
    const layer = apply(project, operation('layer-1')).layers[0]!;
    expect({ visible: layer.visible, calcActive: layer.calcActive }).toEqual(after);
  });
});

describe('setLayerMaterial', () => {
  it('gives the layer and its regions the material and copies a library material once', () => {
    let project = apply(fixture(), setLayerMaterial('layer-1', 'steel'));
    project = apply(project, setLayerMaterial('layer-1', 'steel'));
    expect(project.layers[0]).toMatchObject({ materialId: 'steel', color: '#4A6A8A' });
    expect(project.regions.map((r) => r.materialId)).toEqual(['steel', 'steel', 'wood']);
    expect(project.materials.map((m) => m.id)).toEqual(['steel']);
  });

  it('copies nothing for a layer without regions and ignores unknown materials', () => {
    const project = apply(fixture(), setLayerMaterial('layer-3', 'steel'));
    expect(project.materials).toEqual([]);
    expect(produceChange(fixture(), setLayerMaterial('layer-1', 'unobtainium')).patches).toEqual([]);
  });
});

describe('addLayer and renameLayer', () => {
  it('names a new layer after the count, so names can repeat, and makes it active', () => {
    let project = apply(fixture(), deleteLayer('layer-2'));
    project = apply(project, addLayer('layer-9'));
    expect(project.layers.map((l) => l.name)).toEqual(['Wood', 'Insulation', 'Air', 'Layer 4']);
    expect(project.layers[3]).toMatchObject({
      materialId: 'concrete',
      color: '#7A7A7A',
      visible: true,
      calcActive: true,
    });
    expect(project.activeLayerId).toBe('layer-9');
  });

  it('keeps the old name for an empty one', () => {
    expect(produceChange(fixture(), renameLayer('layer-1', '')).patches).toEqual([]);
    expect(apply(fixture(), renameLayer('layer-1', 'Frame')).layers[0]!.name).toBe('Frame');
  });
});
