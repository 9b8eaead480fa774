import { describe, expect, it } from 'vitest';
import { temperatureColor, temperatureColorTriple } from './color-ramp';

describe('temperatureColor', () => {
  it.each([
    [0, 'rgb(0,0,255)'],
    [0.125, 'rgb(0,128,255)'],
    [0.25, 'rgb(0,255,255)'],
    [0.375, 'rgb(0,255,128)'],
    [0.5, 'rgb(0,255,0)'],
    [0.625, 'rgb(128,255,0)'],
    [0.75, 'rgb(255,255,0)'],
    [0.875, 'rgb(255,128,0)'],
    [1, 'rgb(255,0,0)'],
    [-0.3, 'rgb(0,0,255)'],
    [1.7, 'rgb(255,0,0)'],
    [NaN, 'rgb(0,0,255)'],
    [-Infinity, 'rgb(0,0,255)'],
    [Infinity, 'rgb(255,0,0)'],
  ])('%d gives %s', (fraction, colour) => {
    expect(temperatureColor(fraction)).toBe(colour);
  });

  it('is continuous across the quarter boundaries', () => {
    for (const edge of [0.25, 0.5, 0.75]) {
      const below = temperatureColorTriple(edge - 1e-9);
      const at = temperatureColorTriple(edge);
      below.forEach((c, i) => expect(c).toBeCloseTo(at[i] as number, 6));
    }
  });
});
