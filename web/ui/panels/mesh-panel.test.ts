import { describe, expect, it } from 'vitest';
import { refinementLevelToEdge } from '../../engine/mesh-settings';
import { edgeToSlider, estimateElements, sliderToEdge } from './mesh-panel';
import { createDefaultProject, type Project } from '../../model/project';

describe('the edge-length slider', () => {
  it.each([
    [0, 0.5],
    [50, 1.5],
    [100, 5],
    [150, 16],
    [200, 50],
  ])('position %i gives %f mm and back', (position, length) => {
    expect(sliderToEdge(position)).toBe(length);
    if (position % 100 === 0) expect(edgeToSlider(length)).toBe(position);
  });

  it('clamps lengths outside the scale and reads the level table', () => {
    expect([edgeToSlider(0.1), edgeToSlider(500)]).toEqual([0, 200]);
    expect([1, 2, 3, 4, 5, 7, undefined].map(refinementLevelToEdge)).toEqual([20, 10, 5, 2.5, 1, 5, 5]);
  });
});

describe('the element estimate', () => {
  const square = [
    { x: 0, y: 0 },
    { x: 100, y: 0 },
    { x: 100, y: 100 },
    { x: 0, y: 100 },
  ];
  function withRegions(layers: { id: string; calcActive: boolean }[]): Project {
    const base = createDefaultProject();
    return {
      ...base,
      layers: layers.map((l, i) => ({ ...base.layers[0]!, id: l.id, calcActive: l.calcActive, name: `L${i}` })),
      regions: layers.map((l, i) => ({ id: `r${i}`, name: '', materialId: 'm', vertices: square, layerId: l.id })),
    };
  }

  it('counts only regions that will be meshed', () => {
    expect(estimateElements(withRegions([{ id: 'a', calcActive: true }]), 5)).toBe('~924');
    expect(
      estimateElements(
        withRegions([
          { id: 'a', calcActive: true },
          { id: 'b', calcActive: false },
        ]),
        5,
      ),
    ).toBe('~924');
    expect(estimateElements(withRegions([{ id: 'b', calcActive: false }]), 5)).toBe('—');
    expect(estimateElements(createDefaultProject(), 5)).toBe('—');
  });
});
