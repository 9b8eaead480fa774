import { describe, expect, it } from 'vitest';
import { createDefaultLayers, createDefaultProject, createDefaultViewSettings, tabIds, viewFlagKeys } from './project';

describe('createDefaultProject', () => {
  it('holds every default in field order', () => {
    const project = createDefaultProject();
    expect(Object.keys(project)).toEqual([
      'version',
      'units',
      'grid',
      'meshSettings',
      'solverSettings',
      'resultsDisplay',
      'layers',
      'activeLayerId',
      'regions',
      'materials',
      'boundaryConditions',
      'psiComponents',
      'psiDimensionSystem',
      'sheets',
      'groups',
      'viewSettings',
    ]);
    expect(project).toMatchObject({
      version: '1.0',
      units: 'mm',
      grid: { size: 5, visible: true, snap: true, snapTolerance: 1 },
      solverSettings: { maxIterations: 5000, convergenceTolerance: 1e-10, solver: 'cholesky' },
      resultsDisplay: {
        colorScale: 'auto',
        minTemp: 0,
        maxTemp: 100,
        isothermCount: 10,
        showIsothermValues: false,
        showMesh: true,
        fluxArrowScale: 'medium',
        fluxArrowDensity: 'medium',
        decimalPlaces: 2,
      },
      activeLayerId: 'layer-1',
      regions: [],
      materials: [],
      boundaryConditions: [],
      psiComponents: [],
      psiDimensionSystem: 'internal',
      groups: [],
    });
    expect(project.meshSettings).toStrictEqual({ refinementLevel: 3, minAngle: 20, maxArea: 0 });
    expect(project.sheets).toHaveLength(1);
    expect(project.sheets[0]).toMatchObject({ name: 'Sheet 1', paperSize: 'A4', orientation: 'landscape' });
  });

  it('gives equal projects except for the default sheet id, sharing nothing', () => {
    const a = createDefaultProject();
    const b = createDefaultProject();
    expect(a.sheets[0]!.id).not.toBe(b.sheets[0]!.id);
    expect({ ...a, sheets: [] }).toEqual({ ...b, sheets: [] });
    expect(a.layers).not.toBe(b.layers);
    expect(a.viewSettings.geometry).not.toBe(b.viewSettings.geometry);
  });

  it('has the four default layers', () => {
    expect(createDefaultLayers().map((l) => [l.id, l.name, l.color, l.materialId, l.visible, l.calcActive])).toEqual([
      ['layer-1', 'Wood', '#8B6914', 'wood', true, true],
      ['layer-2', 'Glass', '#88CCEE', 'glass', true, true],
      ['layer-3', 'Insulation', '#FFD700', 'insulation', true, true],
      ['layer-4', 'Air', '#D0E8FF', 'air', true, true],
    ]);
  });
});

describe('createDefaultViewSettings', () => {
  // Rows of the defaults table, columns in tab order.
  const table: Record<string, string> = {
    grid: '1111111',
    axes: '1111111',
    regionFills: '1111100',
    regionOutlines: '1111111',
    regionLabels: '0000000',
    bcEdges: '0010110',
    bcLabels: '0010000',
    materialLegend: '0100000',
    meshWireframe: '0001100',
    temperatureMap: '0000010',
    isotherms: '0000010',
    heatFluxArrows: '0000000',
    frsiPoint: '0000010',
  };

  it('has one record of thirteen flags for each tab, in order', () => {
    const settings = createDefaultViewSettings();
    expect(Object.keys(settings)).toEqual([...tabIds]);
    expect(tabIds).toEqual(['geometry', 'materials', 'boundary', 'mesh', 'calculate', 'results', 'sheets']);
    for (const tab of tabIds) expect(Object.keys(settings[tab])).toEqual([...viewFlagKeys]);
  });

  it.each(Object.entries(table))('%s', (flag, row) => {
    const settings = createDefaultViewSettings();
    const actual = tabIds.map((tab) => (settings[tab][flag as keyof (typeof settings)['geometry']] ? '1' : '0'));
    expect(actual.join('')).toBe(row);
  });
});
