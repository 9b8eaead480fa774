import { describe, expect, it } from 'vitest';
import { dimensionText } from './dimensions';

describe('dimensionText', () => {
  it.each([
    [1500, '1.5 m'],
    [1000, '1.0 m'],
    [999.96, '1000.0 mm'],
    [12.34, '12.3 mm'],
    [0.1, '0.1 mm'],
    [0.05, null],
    [Number.NaN, null],
  ])('%s mm reads %s', (length, text) => {
    expect(dimensionText(length)).toBe(text);
  });
});
