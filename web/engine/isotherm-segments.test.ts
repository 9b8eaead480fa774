import { describe, expect, it } from 'vitest';
import { isothermLevels, isothermSegments } from './isotherm-segments';
import { meshFromLists } from '../model/mesh-record';

const tri = { n0: 0, n1: 1, n2: 2 };
const nodes = [
  { x: 0, y: 0 },
  { x: 10, y: 0 },
  { x: 0, y: 10 },
];

describe('isothermSegments', () => {
  it('joins the two crossings of a triangle, from the first edge crossed to the second', () => {
    const [segment, ...rest] = isothermSegments(meshFromLists(nodes, [tri]), [10, 20, 30], [15]);
    expect(rest).toEqual([]);
    // Midpoint of n0→n1, then three quarters of the way from n2 to n0.
    expect(segment).toEqual({ x1: 5, y1: 0, x2: 0, y2: 2.5, temperature: 15 });
  });

  it.each([10, 30, 5, 35])('a level at or beyond a corner temperature (%s) crosses nothing', (level) => {
    expect(isothermSegments(meshFromLists(nodes, [tri]), [10, 20, 30], [level])).toEqual([]);
  });

  it('orders the pieces by level as given, then by triangle', () => {
    const two = [...nodes, { x: 10, y: 10 }];
    const triangles = [tri, { n0: 1, n1: 3, n2: 2 }];
    const out = isothermSegments(meshFromLists(two, triangles), [0, 10, 14, 20], [12, 4]);
    expect(out.map((s) => s.temperature)).toEqual([12, 12, 4]);
    // Within level 12, triangle 0 (crossing its edge n1→n2 at x = 5) comes first.
    expect(out[0]!.x1).toBeCloseTo(5, 12);
    expect(out[1]!.x1).toBe(10);
  });
});

describe('isothermLevels', () => {
  it.each([
    [0, 22, 10, [2, 4, 6, 8, 10, 12, 14, 16, 18, 20]],
    [10, 20, 1, [15]],
    [0, 10, 0, []],
    [0, 10, -2, []],
    [5, 5, 10, []],
    [0, Number.NaN, 3, []],
    [0, Infinity, 3, []],
  ])('%s..%s with %s levels', (min, max, count, expected) => {
    const levels = isothermLevels(min, max, count);
    expect(levels.length).toBe(expected.length);
    levels.forEach((level, i) => expect(level).toBeCloseTo(expected[i]!, 12));
  });
});
