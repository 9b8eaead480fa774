import { describe, expect, it } from 'vitest';
import { Viewport } from '../model/viewport';
import { GridRenderer, gridPlan } from './grid-renderer';
import { recordingContext } from './test-context';

function camera(zoom: number, offsetX = 0): Viewport {
  const vp = new Viewport();
  vp.resize(800, 600);
  vp.zoom = zoom;
  vp.offsetX = offsetX;
  return vp;
}

describe('gridPlan', () => {
  it.each([
    [1, 10, 'rgba(255,255,255,0.06)'],
    [0.1, 80, 'rgba(255,255,255,0.06)'],
    [2, 5, 'rgba(255,255,255,0.08)'],
    [1.6, 5, 'rgba(255,255,255,0.08)'],
  ])('a 5 mm grid at zoom %s draws every %s mm in %s', (zoom, pitch, color) => {
    const plan = gridPlan(camera(zoom), 5, false);
    expect(plan?.pitch).toBe(pitch);
    expect(plan?.color).toBe(color);
  });

  it('takes the darker lines on a light scheme', () => {
    expect(gridPlan(camera(2), 5, true)?.color).toBe('rgba(0,0,0,0.1)');
    expect(gridPlan(camera(1), 5, true)?.color).toBe('rgba(0,0,0,0.08)');
  });

  it.each([0, -5, Number.NaN])('draws nothing for a grid size of %s', (size) => {
    expect(gridPlan(camera(1), size, false)).toBeNull();
  });

  it('covers the canvas with lines on half pixels that stay on the model while panning', () => {
    const plan = gridPlan(camera(0.1, 3), 5, false)!;
    expect(plan.xs[0]).toBeLessThanOrEqual(0.5);
    expect(plan.xs[plan.xs.length - 1]).toBeGreaterThanOrEqual(800);
    expect(plan.xs.every((x) => x - Math.floor(x) === 0.5)).toBe(true);
    // Lines every 80 mm sit on multiples of 80 mm wherever the view is (to
    // the half pixel, 5 mm here, that rounding to whole pixels moves them).
    const moved = camera(0.1, 43);
    const offGrid = gridPlan(moved, 5, false)!.xs.map((x) => {
      const mm = moved.screenToWorld(x - 0.5, 0).x;
      return Math.abs(mm - 80 * Math.round(mm / 80));
    });
    expect(Math.max(...offGrid)).toBeLessThanOrEqual(5);
  });

  // Out there neighbouring doubles lie 16 mm or more apart, so the lines land
  // where the doubles are; what matters is that there is an end to them.
  it.each([
    ['1e20 mm from the origin', 1e20, 1e-3],
    ['1e17 mm from the origin, close up', 1e17, 2],
  ])('draws at most a canvas width of lines when the view is %s', (_name, offset, zoom) => {
    const far = camera(zoom, offset);
    far.offsetY = -offset;
    const plan = gridPlan(far, 5, false)!;
    expect(plan.xs.length).toBeGreaterThan(0);
    expect(plan.xs.length).toBeLessThanOrEqual(800 / 8 + 3);
    expect(plan.ys.length).toBeGreaterThan(0);
    expect(plan.ys.length).toBeLessThanOrEqual(600 / 8 + 3);
  });
});

describe('GridRenderer', () => {
  const strokes = (axes: boolean) => {
    const { ctx, calls } = recordingContext();
    new GridRenderer().render(ctx, camera(1), 5, true, axes);
    return calls.filter((call) => call.op === 'stroke').map((call) => call.strokeStyle);
  };

  it('draws the two axes over the grid only while the axes flag is on', () => {
    expect(strokes(true)).toEqual(['rgba(255,255,255,0.06)', 'rgba(255, 80, 80, 0.4)', 'rgba(80, 180, 80, 0.4)']);
    expect(strokes(false)).toEqual(['rgba(255,255,255,0.06)']);
  });
});
