import { describe, expect, it } from 'vitest';
import { fieldRange, isothermLevels, isothermSegments, isothermsByLevel, IsothermRenderer } from './isotherms';
import { recordingContext } from './test-context';
import { Viewport } from '../model/viewport';

const tri = { n0: 0, n1: 1, n2: 2 };
const nodes = [
  { x: 0, y: 0 },
  { x: 10, y: 0 },
  { x: 0, y: 10 },
];

describe('isothermSegments', () => {
  it('joins the two crossings of a triangle, from the first edge crossed to the second', () => {
    const [segment, ...rest] = isothermSegments(nodes, [tri], [10, 20, 30], [15]);
    expect(rest).toEqual([]);
    // Midpoint of n0→n1, then three quarters of the way from n2 to n0.
    expect(segment).toEqual({ x1: 5, y1: 0, x2: 0, y2: 2.5, temperature: 15 });
  });

  it.each([10, 30, 5, 35])('a level at or beyond a corner temperature (%s) crosses nothing', (level) => {
    expect(isothermSegments(nodes, [tri], [10, 20, 30], [level])).toEqual([]);
  });

  it('orders the pieces by level as given, then by triangle', () => {
    const two = [...nodes, { x: 10, y: 10 }];
    const triangles = [tri, { n0: 1, n1: 3, n2: 2 }];
    const out = isothermSegments(two, triangles, [0, 10, 14, 20], [12, 4]);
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

/** A square of two triangles and a fifth node in no triangle, left at 0 °C. */
const field = {
  temperatures: [10, 22, 18, 30, 0],
  mesh: {
    nodes: [...nodes, { x: 10, y: 10 }, { x: 50, y: 50 }],
    triangles: [
      { n0: 0, n1: 1, n2: 3 },
      { n0: 0, n1: 3, n2: 2 },
    ],
  },
  min_temp: 0,
  max_temp: 30,
};

describe('the isotherms of a field', () => {
  it('span only the nodes that belong to a triangle', () => {
    expect(fieldRange(field)).toEqual({ min: 10, max: 30 });
    const { ctx, calls } = recordingContext();
    const camera = new Viewport();
    camera.resize(100, 100);
    new IsothermRenderer().render(ctx, camera, field, 1, true, 1);
    // One level, at the middle of 10..30 (the unmeshed 0 °C node would put it at 15).
    expect(calls.filter((c) => c.op === 'fillText').map((c) => c.args[0])).toEqual(['20.0°']);
  });

  it('are extracted once per results and levels', () => {
    const first = isothermsByLevel(field, [15, 25]);
    expect(isothermsByLevel(field, [15, 25])).toBe(first);
    const other = isothermsByLevel(field, [12]);
    expect(other).not.toBe(first);
    expect(other[0]!.level).toBe(12);
  });

  it('draw nothing for a field of one temperature', () => {
    const flat = { ...field, temperatures: [7, 7, 7, 7, 0] };
    const { ctx, calls } = recordingContext();
    new IsothermRenderer().render(ctx, new Viewport(), flat, 10, true);
    expect(calls).toEqual([]);
  });
});
