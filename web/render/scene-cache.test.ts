import { describe, expect, it } from 'vitest';
import { sameKey, uncoveredStrips, wholePixelShift } from './scene-cache';

describe('the kept picture', () => {
  it('holds while every input is the same value', () => {
    const project = {};
    expect(sameKey([1, project, 'a', Number.NaN], [1, project, 'a', Number.NaN])).toBe(true);
    expect(sameKey([1, project], [1, {}])).toBe(false);
    expect(sameKey([1, 2], [1, 2, 3])).toBe(false);
    expect(sameKey(null, [])).toBe(false);
  });

  it.each([
    [
      { offsetX: 10, offsetY: 5, zoom: 2 },
      { offsetX: 9.5, offsetY: 6, zoom: 2 },
      { dx: 1, dy: 2 },
    ],
    [
      { offsetX: 0, offsetY: 0, zoom: 4 },
      { offsetX: 0.25, offsetY: -0.5, zoom: 4 },
      { dx: -1, dy: -2 },
    ],
    [{ offsetX: 0, offsetY: 0, zoom: 2 }, { offsetX: 0.25, offsetY: 0, zoom: 2 }, null],
    [{ offsetX: 0, offsetY: 0, zoom: 2 }, { offsetX: 0, offsetY: 0, zoom: 2.5 }, null],
  ])('moves by whole pixels only: %o to %o', (from, to, shift) => {
    expect(wholePixelShift(from, to)).toEqual(shift);
  });

  it('redraws the strips a shift uncovers', () => {
    expect(uncoveredStrips(3, 0, 100, 50)).toEqual([{ x: 0, y: 0, width: 3, height: 50 }]);
    expect(uncoveredStrips(-3, 4, 100, 50)).toEqual([
      { x: 97, y: 0, width: 3, height: 50 },
      { x: 0, y: 0, width: 100, height: 4 },
    ]);
    expect(uncoveredStrips(0, -2, 100, 50)).toEqual([{ x: 0, y: 48, width: 100, height: 2 }]);
  });
});
