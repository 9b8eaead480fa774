import { describe, expect, it } from 'vitest';
import {
  findSelfCrossing,
  polygonArea,
  polygonCentroid,
  polygonsOverlap,
  ringToVertices,
  verticesToPolygon,
} from './polygon';
import { rect } from './test-shapes';

describe('polygonArea and polygonCentroid', () => {
  it.each([
    ['a counter-clockwise square', rect(0, 0, 10, 10), 100],
    ['the same square clockwise', [...rect(0, 0, 10, 10)].reverse(), 100],
    [
      'a triangle',
      [
        { x: 0, y: 0 },
        { x: 4, y: 0 },
        { x: 0, y: 3 },
      ],
      6,
    ],
    [
      'two points',
      [
        { x: 0, y: 0 },
        { x: 4, y: 0 },
      ],
      0,
    ],
    ['no points', [], 0],
    ['a 100 m square 1e17 mm from the origin', rect(1e17, 1e17, 1e5, 1e5), 1e10],
  ])('area of %s', (_, vertices, area) => {
    expect(polygonArea(vertices)).toBe(area);
  });

  it('the centroid is the mean of the vertices, not the area centroid', () => {
    expect(
      polygonCentroid([
        { x: 0, y: 0 },
        { x: 10, y: 0 },
        { x: 10, y: 10 },
        { x: 9, y: 10 },
        { x: 0, y: 10 },
      ]),
    ).toEqual({
      x: 29 / 5,
      y: 6,
    });
  });
});

describe('polygonsOverlap', () => {
  it.each([
    ['overlapping squares', rect(0, 0, 10, 10), rect(5, 5, 10, 10), true],
    ['squares sharing only an edge', rect(0, 0, 10, 10), rect(10, 0, 10, 10), true],
    ['squares touching at a corner', rect(0, 0, 10, 10), rect(10, 10, 10, 10), true],
    ['a cross of two bars (no vertex inside the other)', rect(0, 4, 20, 2), rect(9, 0, 2, 10), true],
    ['one inside the other', rect(0, 0, 10, 10), rect(2, 2, 2, 2), true],
    ['squares apart', rect(0, 0, 10, 10), rect(20, 0, 10, 10), false],
  ])('%s', (_, a, b, expected) => {
    expect(polygonsOverlap(a, b)).toBe(expected);
    expect(polygonsOverlap(b, a)).toBe(expected);
  });
});

describe('ring form', () => {
  it('closes the ring unless it is closed already', () => {
    expect(verticesToPolygon(rect(0, 0, 1, 1))).toEqual([
      [
        [0, 0],
        [1, 0],
        [1, 1],
        [0, 1],
        [0, 0],
      ],
    ]);
    const closed = [...rect(0, 0, 1, 1), { x: 0, y: 0 }];
    expect(verticesToPolygon(closed)[0]).toHaveLength(5);
    expect(verticesToPolygon([])).toEqual([[]]);
  });

  it.each([
    ['1e-10 mm off', 1e-10, 3],
    ['1e-6 mm off', 1e-6, 4],
    ['exactly closed', 0, 3],
  ])('ringToVertices drops a closing point %s', (_, off, count) => {
    const ring: [number, number][] = [
      [0, 0],
      [1, 0],
      [1, 1],
      [off, off],
    ];
    expect(ringToVertices(ring)).toHaveLength(count);
  });

  it('ringToVertices keeps a single point', () => {
    expect(ringToVertices([[3, 4]])).toEqual([{ x: 3, y: 4 }]);
  });
});

describe('findSelfCrossing', () => {
  it.each([
    ['a square', rect(0, 0, 10, 10), null],
    [
      'a bow tie',
      [
        { x: 0, y: 0 },
        { x: 10, y: 10 },
        { x: 10, y: 0 },
        { x: 0, y: 10 },
      ],
      [0, 2],
    ],
    [
      'a concave L',
      [
        { x: 0, y: 0 },
        { x: 10, y: 0 },
        { x: 10, y: 2 },
        { x: 2, y: 2 },
        { x: 2, y: 10 },
        { x: 0, y: 10 },
      ],
      null,
    ],
  ])('%s', (_, vertices, expected) => {
    expect(findSelfCrossing(vertices)).toEqual(expected);
  });
});
