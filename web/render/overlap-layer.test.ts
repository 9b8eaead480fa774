import { describe, expect, it } from 'vitest';
import { hatchLines } from './overlap-layer';

const canvas = { width: 800, height: 600 };

/** The hatch lines over a whole box, as x − y constants. */
function unclipped(box: { left: number; top: number; right: number; bottom: number }): number[] {
  const w = box.right - box.left;
  const h = box.bottom - box.top;
  const out: number[] = [];
  for (let t = -(w + h); t < w + h; t += 6) out.push(box.left + t - box.top);
  return out;
}

describe('hatchLines', () => {
  it('draws the lines of the whole box when the box is on the canvas', () => {
    const box = { left: 100, top: 50, right: 160, bottom: 90 };
    const constants = hatchLines(box, canvas).map((l) => l.x1 - l.y1);
    const whole = unclipped(box).filter((c) => c >= box.left - box.bottom && c <= box.right - box.top);
    expect(constants).toEqual(whole);
  });

  it('keeps to the canvas after a deep zoom: a few hundred lines, not millions', () => {
    const lines = hatchLines({ left: -4e6, top: -3e6, right: 5e6, bottom: 6e6 }, canvas);
    expect(lines.length).toBeLessThan((canvas.width + canvas.height) / 6 + 2);
    for (const l of lines) {
      expect([l.y1, l.y2]).toEqual([0, 600]);
      expect(l.x2 - l.x1).toBe(600);
    }
  });

  it.each([
    ['a box 2e20 px across around the canvas', { left: -1e20, top: -1e20, right: 1e20, bottom: 1e20 }],
    ['a box whose corner lies 1e17 px away', { left: -1e17, top: 10, right: 700, bottom: 500 }],
    ['a box reaching to infinity', { left: -Infinity, top: -Infinity, right: Infinity, bottom: Infinity }],
  ])('hatches the canvas evenly, in a few hundred lines, for %s', (_name, box) => {
    const constants = hatchLines(box, canvas).map((l) => l.x1 - l.y1);
    const top = Math.max(box.top, 0);
    const bottom = Math.min(box.bottom, canvas.height);
    const lo = Math.max(box.left, 0) - bottom;
    const hi = Math.min(box.right, canvas.width) - top;
    expect(constants.length).toBeLessThan((hi - lo) / 6 + 2);
    expect(constants[0]! - lo).toBeGreaterThanOrEqual(0);
    expect(constants[0]! - lo).toBeLessThan(6);
    expect(hi - constants[constants.length - 1]!).toBeLessThan(6);
    constants.slice(1).forEach((c, k) => expect(c - constants[k]!).toBeCloseTo(6, 9));
  });

  it('draws nothing for a box off the canvas', () => {
    expect(hatchLines({ left: 900, top: 10, right: 950, bottom: 50 }, canvas)).toEqual([]);
  });
});
