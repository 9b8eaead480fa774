import { describe, expect, it } from 'vitest';
import { disjointStrips, sameKey, uncoveredStrips, wholePixelShift } from './scene-cache';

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

describe('disjointStrips', () => {
  /** Every pixel of the picture: 1 where the shifted picture lands, 1 per strip covering it. */
  function coverage(dx: number, dy: number, width: number, height: number): number[] {
    const cover = new Array<number>(width * height).fill(0);
    for (let y = 0; y < height; y++)
      for (let x = 0; x < width; x++) {
        if (x - dx >= 0 && x - dx < width && y - dy >= 0 && y - dy < height) cover[y * width + x]!++;
      }
    for (const s of disjointStrips(dx, dy, width, height))
      for (let y = s.y; y < s.y + s.height; y++) for (let x = s.x; x < s.x + s.width; x++) cover[y * width + x]!++;
    return cover;
  }

  it.each([
    [3, 0],
    [-2, 0],
    [0, 4],
    [0, -1],
    [2, 3],
    [-3, 2],
    [4, -2],
    [-1, -4],
  ])('with the moved picture covers every pixel exactly once after a shift of (%d, %d)', (dx, dy) => {
    expect(new Set(coverage(dx, dy, 9, 7))).toEqual(new Set([1]));
  });
});
