import { describe, expect, it } from 'vitest';
import { fieldRange, isothermsByLevel, IsothermRenderer } from './isotherms';
import { recordingContext } from './test-context';
import { Viewport } from '../model/viewport';
import { meshFromLists } from '../model/mesh-record';

const nodes = [
  { x: 0, y: 0 },
  { x: 10, y: 0 },
  { x: 0, y: 10 },
];

/** A square of two triangles and a fifth node in no triangle, left at 0 °C. */
const field = {
  temperatures: [10, 22, 18, 30, 0],
  mesh: meshFromLists(
    [...nodes, { x: 10, y: 10 }, { x: 50, y: 50 }],
    [
      { n0: 0, n1: 1, n2: 3 },
      { n0: 0, n1: 3, n2: 2 },
    ],
  ),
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
