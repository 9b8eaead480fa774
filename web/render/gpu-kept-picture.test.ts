import { describe, expect, it } from 'vitest';
import { disjointStrips } from './gpu-kept-picture';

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
