import { describe, expect, it } from 'vitest';
import { psiValue } from './psi-value';
import type { BoundaryCondition, PsiComponent } from '../../model/project';

const condition = (tag: string, temperature: number): BoundaryCondition => ({
  id: `bc-${tag}`,
  name: tag,
  type: 'convective',
  temperature,
  filmCoefficient: 10,
  emissivity: 0.9,
  tag,
  edges: [],
});
const component = (uValue: number, length: number): PsiComponent => ({ id: 'psi-1', name: 'c', uValue, length });

describe('psiValue', () => {
  const sides = [condition('interior', 20), condition('exterior', 0)];

  it('takes the components away from the heat flow per kelvin', () => {
    // 12 W/m over 20 K = 0.6; 0.25 × 1 m + 0.3 × 0.5 m = 0.4.
    expect(psiValue(12, sides, [component(0.25, 1000), component(0.3, 500)])).toBeCloseTo(0.2, 12);
  });

  it.each([
    ['no component', sides, []],
    ['equal temperatures', [condition('interior', 5), condition('exterior', 5.005)], [component(1, 1000)]],
    ['no exterior condition', [condition('interior', 20)], [component(1, 1000)]],
  ])('is none with %s', (_what, conditions, components) => {
    expect(psiValue(12, conditions, components)).toBeNull();
  });
});
