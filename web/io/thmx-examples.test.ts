// The five THERM example models shipped with the page: each reads whole, with
// every boundary segment on an edge, real adiabatic cuts and no overlaps.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, test } from 'vitest';
import { detectOverlaps } from '../model/overlaps';
import { polygonArea } from '../model/polygon';
import { readThmx } from './thmx-import';

const examples = [
  ['sample-sill_CMA.thmx', 14, 5],
  ['sample-head_CMA.thmx', 14, 6],
  ['sample-jamb_CMA.thmx', 14, 5],
  ['Divider_CMA.thmx', 8, 3],
  ['Spacer_CMA.thmx', 7, 3],
] as const;

describe.each(examples)('%s', (file, polygons, conditions) => {
  const imported = readThmx(readFileSync(resolve(import.meta.dirname, '../../examples', file), 'utf8'));
  const { project } = imported;

  test(`holds ${polygons} polygons and ${conditions} conditions, every segment on an edge`, () => {
    expect(project.regions.length).toBe(polygons);
    expect(project.boundaryConditions.length).toBe(conditions);
    expect(imported.droppedSegments).toEqual([]);
    expect(imported.undefinedMaterials).toEqual([]);
    expect(project.units).toBe('mm');
  });

  test('its conditions are what they say: adiabatic cuts, a cold outside and a warm inside', () => {
    const summary = project.boundaryConditions.map((c) => [c.type, c.tag, c.edges.length > 0]);
    expect(summary[0]).toEqual(['adiabatic', 'adiabatic', true]);
    expect(summary.slice(1).every(([type]) => type === 'convective')).toBe(true);
    const tags = new Set(project.boundaryConditions.map((c) => c.tag));
    expect(tags).toEqual(new Set(['adiabatic', 'interior', 'exterior']));
    for (const c of project.boundaryConditions) {
      if (c.tag === 'exterior') expect(c.temperature).toBe(-18);
      if (c.tag === 'interior') expect(c.temperature).toBe(21);
    }
  });

  test('its regions do not overlap and every material is defined with a sensible conductivity', () => {
    expect(detectOverlaps(project.regions)).toEqual([]);
    const materials = new Map(project.materials.map((m) => [m.id, m]));
    for (const region of project.regions) {
      expect(Math.abs(polygonArea(region.vertices))).toBeGreaterThan(0);
      const material = materials.get(region.materialId);
      expect(material?.conductivity).toBeGreaterThan(0.01);
      expect(material?.conductivity).toBeLessThan(300);
    }
  });
});
