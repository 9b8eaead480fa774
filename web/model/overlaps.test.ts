import { describe, expect, it, vi } from 'vitest';
import * as boolean from './polygon-boolean';
import { detectOverlaps } from './overlaps';
import type { Point } from './project';
import { rect, uShape } from './test-shapes';

const region = (id: string, vertices: Point[]) => ({ id, vertices });

describe('detectOverlaps', () => {
  it.each<[string, { id: string; vertices: Point[] }[], [string, string, number][]]>([
    ['squares sharing only an edge', [region('a', rect(0, 0, 10, 10)), region('b', rect(10, 0, 10, 10))], []],
    [
      'a 0.05 mm² strip, below the threshold',
      [region('a', rect(0, 0, 10, 10)), region('b', rect(0, 9.995, 10, 10))],
      [],
    ],
    ['a 0.2 mm² strip', [region('a', rect(0, 0, 10, 10)), region('b', rect(0, 9.98, 10, 10))], [['a', 'b', 0.2]]],
    ['one inside the other', [region('a', rect(0, 0, 10, 10)), region('b', rect(2, 2, 3, 4))], [['a', 'b', 12]]],
    ['a region of two vertices', [region('a', rect(0, 0, 10, 10)), region('b', rect(0, 0, 5, 5).slice(0, 2))], []],
    [
      'three mutually overlapping regions, in pair order',
      [region('a', rect(0, 0, 10, 10)), region('b', rect(5, 0, 10, 10)), region('c', rect(8, 0, 10, 10))],
      [
        ['a', 'b', 50],
        ['a', 'c', 20],
        ['b', 'c', 70],
      ],
    ],
    [
      'an outline without area takes part in no pair',
      [
        region('a', rect(0, 0, 10, 10)),
        region('b', [
          { x: 1, y: 1 },
          { x: 2, y: 2 },
          { x: 3, y: 3 },
        ]),
      ],
      [],
    ],
    // The corners as the doubles hold them: 1e20 + 5e4 is 1e20 + 49152.
    [
      'two 100 m squares 1e20 mm from the origin',
      [region('a', rect(1e20, 1e20, 1e5, 1e5)), region('b', rect(1e20 + 5e4, 1e20, 1e5, 1e5))],
      [['a', 'b', 49152 * 98304]],
    ],
    [
      'two 1 km squares 1e20 mm from the origin',
      [region('a', rect(1e20, 1e20, 1e6, 1e6)), region('b', rect(1e20 + 5e5, 1e20, 1e6, 1e6))],
      [['a', 'b', 491520 * 999424]],
    ],
  ])('%s', (_, regions, expected) => {
    const found = detectOverlaps(regions).map((o) => [o.regionA, o.regionB, o.overlapArea]);
    expect(found).toHaveLength(expected.length);
    found.forEach((pair, i) => {
      expect(pair.slice(0, 2)).toEqual(expected[i]!.slice(0, 2));
      expect(pair[2]).toBeCloseTo(expected[i]![2], 9);
    });
  });

  it('gives the inner region’s outline as the overlap polygon', () => {
    const [overlap] = detectOverlaps([region('a', rect(0, 0, 10, 10)), region('b', rect(2, 2, 3, 4))]);
    expect(overlap!.overlapPolygon).toEqual(rect(2, 2, 3, 4));
  });

  it('sums an intersection of two pieces and keeps the larger as the polygon', () => {
    // A U shape opening upwards and a bar across both of its arms.
    const u = uShape();
    const bar = rect(-5, 10, 40, 5);
    const [overlap] = detectOverlaps([region('u', u), region('bar', bar)]);
    expect(overlap!.overlapArea).toBeCloseTo(12 * 5 + 10 * 5, 9);
    expect(overlap!.overlapPolygon).toEqual(rect(0, 10, 12, 5));
  });

  it('skips the intersection for pairs whose boxes are apart, not for touching boxes', () => {
    const spy = vi.spyOn(boolean, 'polygonIntersection');
    detectOverlaps([
      region('a', rect(0, 0, 10, 10)),
      region('b', rect(50, 50, 10, 10)),
      region('c', rect(10, 10, 5, 5)),
    ]);
    // Pairs (a, b) and (b, c) are apart; (a, c) touch at a corner.
    expect(spy).toHaveBeenCalledTimes(1);
    spy.mockRestore();
  });

  it('changes nothing it is given', () => {
    const regions = [region('a', rect(0, 0, 10, 10)), region('b', rect(5, 5, 10, 10))];
    const before = JSON.stringify(regions);
    detectOverlaps(regions);
    expect(JSON.stringify(regions)).toBe(before);
  });
});
