import { describe, expect, it } from 'vitest';
import { verticesToPolygon, type Ring, type RingPolygon } from './polygon';
import { PolygonBooleanError, polygonDifference, polygonIntersection, polygonUnion } from './polygon-boolean';
import type { Point } from './project';
import { rect as outline } from './test-shapes';

const rect = (x: number, y: number, w: number, h: number): RingPolygon => verticesToPolygon(outline(x, y, w, h));

const closedRect = (x: number, y: number, w: number, h: number): Ring => [
  [x, y],
  [x + w, y],
  [x + w, y + h],
  [x, y + h],
  [x, y],
];

describe('Boolean operations in the answer form', () => {
  it.each<[string, () => RingPolygon[], RingPolygon[]]>([
    [
      'union of overlapping squares: one piece, counter-clockwise from the leftmost vertex',
      () => polygonUnion(rect(5, 5, 10, 10), rect(0, 0, 10, 10)),
      [
        [
          [
            [0, 0],
            [10, 0],
            [10, 5],
            [15, 5],
            [15, 15],
            [5, 15],
            [5, 10],
            [0, 10],
            [0, 0],
          ],
        ],
      ],
    ],
    [
      'union of squares touching at a corner: two pieces, leftmost first',
      () => polygonUnion(rect(10, 10, 10, 10), rect(0, 0, 10, 10)),
      [[closedRect(0, 0, 10, 10)], [closedRect(10, 10, 10, 10)]],
    ],
    [
      'union of disjoint squares: two pieces ordered by leftmost vertex',
      () => polygonUnion(rect(20, 0, 5, 5), rect(0, 3, 5, 5)),
      [[closedRect(0, 3, 5, 5)], [closedRect(20, 0, 5, 5)]],
    ],
    [
      'difference of a square inside: the outer ring, then the hole',
      () => polygonDifference(rect(0, 0, 10, 10), rect(2, 2, 2, 2)),
      [
        [
          closedRect(0, 0, 10, 10),
          [
            [2, 2],
            [2, 4],
            [4, 4],
            [4, 2],
            [2, 2],
          ],
        ],
      ],
    ],
    ['difference by a covering square: empty', () => polygonDifference(rect(2, 2, 2, 2), rect(0, 0, 10, 10)), []],
    [
      'a bar cut in two: two pieces, left one first',
      () => polygonDifference(rect(0, 0, 30, 4), rect(10, -5, 10, 10)),
      [[closedRect(0, 0, 10, 4)], [closedRect(20, 0, 10, 4)]],
    ],
    [
      'intersection of squares sharing an edge: empty',
      () => polygonIntersection(rect(0, 0, 10, 10), rect(10, 0, 10, 10)),
      [],
    ],
    [
      'intersection of overlapping squares',
      () => polygonIntersection(rect(0, 0, 10, 10), rect(5, 5, 10, 10)),
      [[closedRect(5, 5, 5, 5)]],
    ],
  ])('%s', (_, operation, expected) => {
    expect(operation()).toEqual(expected);
  });

  it('takes a clockwise ring with collinear and repeated points and answers it cleanly', () => {
    const messy: Point[] = [
      { x: 0, y: 10 },
      { x: 10, y: 10 },
      { x: 10, y: 10 },
      { x: 10, y: 5 },
      { x: 10, y: 0 },
      { x: 0, y: 0 },
    ];
    expect(polygonUnion(verticesToPolygon(messy), rect(0, 0, 1, 1))).toEqual([[closedRect(0, 0, 10, 10)]]);
  });
});

describe('bad input is refused with a clear error', () => {
  it.each<[string, RingPolygon, RegExp]>([
    ['no ring at all', [], /has no ring/],
    ['an empty ring', [[]], /degenerate/],
    [
      'two points',
      [
        [
          [0, 0],
          [1, 1],
          [0, 0],
        ],
      ],
      /degenerate/,
    ],
    [
      'collinear points',
      [
        [
          [0, 0],
          [1, 1],
          [2, 2],
          [0, 0],
        ],
      ],
      /degenerate/,
    ],
    [
      'NaN',
      [
        [
          [0, 0],
          [NaN, 1],
          [1, 1],
          [0, 0],
        ],
      ],
      /not a finite number/,
    ],
    [
      'Infinity',
      [
        [
          [0, 0],
          [Infinity, 1],
          [1, 1],
          [0, 0],
        ],
      ],
      /not a finite number/,
    ],
  ])('%s', (_, bad, message) => {
    for (const op of [polygonUnion, polygonDifference, polygonIntersection]) {
      expect(() => op(bad, rect(0, 0, 1, 1))).toThrow(PolygonBooleanError);
      expect(() => op(rect(0, 0, 1, 1), bad)).toThrow(message);
    }
  });
});
