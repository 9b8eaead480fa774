import { describe, expect, it, vi } from 'vitest';
import { MAX_ZOOM, Viewport } from './viewport';

function viewport(width = 800, height = 600): Viewport {
  const vp = new Viewport();
  vp.resize(width, height);
  return vp;
}

const rect = (x0: number, y0: number, x1: number, y1: number) => ({
  vertices: [
    { x: x0, y: y0 },
    { x: x1, y: y0 },
    { x: x1, y: y1 },
    { x: x0, y: y1 },
  ],
});

describe('Viewport transforms', () => {
  it('puts the model origin at the canvas centre with y pointing up', () => {
    const vp = viewport();
    expect(vp.worldToScreen(0, 0)).toEqual({ x: 400, y: 300 });
    expect(vp.worldToScreen(10, 10)).toEqual({ x: 410, y: 290 });
  });

  it.each([
    [0.01, 0, 0],
    [1, 12.5, -7],
    [37.3, -1234.5, 987.25],
    [1000, 3.3, 1e4],
  ])('screenToWorld inverts worldToScreen at zoom %d', (zoom, offsetX, offsetY) => {
    const vp = viewport();
    Object.assign(vp, { zoom, offsetX, offsetY });
    for (const p of [
      { x: 0, y: 0 },
      { x: -55.5, y: 1e3 },
      { x: 1e5, y: -2e4 },
    ]) {
      const s = vp.worldToScreen(p.x, p.y);
      const back = vp.screenToWorld(s.x, s.y);
      expect(back.x).toBeCloseTo(p.x, 6);
      expect(back.y).toBeCloseTo(p.y, 6);
    }
  });

  it('pans with the pointer in model units', () => {
    const vp = viewport();
    vp.zoom = 2;
    vp.pan(10, 0);
    expect(vp.offsetX).toBe(-5);
    vp.pan(0, 4);
    expect(vp.offsetY).toBe(2);
  });

  it('resize keeps offsets and zoom and calls no callback', () => {
    const vp = viewport();
    const cb = vi.fn();
    vp.onZoomChange = cb;
    Object.assign(vp, { zoom: 3, offsetX: 5, offsetY: 6 });
    vp.resize(1024, 768);
    expect([vp.width, vp.height, vp.zoom, vp.offsetX, vp.offsetY]).toEqual([1024, 768, 3, 5, 6]);
    vp.pan(1, 1);
    expect(cb).not.toHaveBeenCalled();
  });
});

describe('Viewport zoom', () => {
  it('clamps at 1000 and keeps the point under the pointer still', () => {
    const vp = viewport();
    const cb = vi.fn();
    vp.onZoomChange = cb;
    const anchor = vp.screenToWorld(123, 456);
    for (let i = 0; i < 200; i++) vp.zoomAt(123, 456, 1.1);
    expect(vp.zoom).toBe(MAX_ZOOM);
    const now = vp.screenToWorld(123, 456);
    expect(now.x).toBeCloseTo(anchor.x, 9);
    expect(now.y).toBeCloseTo(anchor.y, 9);
    expect(cb).toHaveBeenCalledTimes(200);
  });

  it('clamps at 0.01 when zooming out', () => {
    const vp = viewport();
    for (let i = 0; i < 100; i++) vp.zoomAt(0, 0, 0.5);
    expect(vp.zoom).toBe(0.01);
  });

  it('ignores a factor that would leave no usable scale', () => {
    const vp = viewport();
    for (const factor of [0, -2, NaN, Infinity]) vp.zoomAt(10, 10, factor);
    expect(vp.zoom).toBe(1);
    expect(Number.isFinite(vp.offsetX) && Number.isFinite(vp.offsetY)).toBe(true);
  });

  it('resetZoom returns to zoom 1 at the origin and calls back', () => {
    const vp = viewport();
    const cb = vi.fn();
    vp.onZoomChange = cb;
    Object.assign(vp, { zoom: 7, offsetX: 5, offsetY: 6 });
    vp.resetZoom();
    expect([vp.zoom, vp.offsetX, vp.offsetY]).toEqual([1, 0, 0]);
    expect(cb).toHaveBeenCalledOnce();
  });
});

describe('Viewport zoomToFit', () => {
  it('frames a 100 x 50 region with a 1.2 margin and centres it', () => {
    const vp = viewport();
    const cb = vi.fn();
    vp.onZoomChange = cb;
    vp.zoomToFit([rect(10, 20, 110, 70)]);
    expect(vp.zoom).toBeCloseTo(800 / 120, 9);
    expect([vp.offsetX, vp.offsetY]).toEqual([60, 45]);
    expect(cb).toHaveBeenCalledOnce();
  });

  it('counts every region, also degenerate ones', () => {
    const vp = viewport();
    vp.zoomToFit([rect(0, 0, 10, 10), { vertices: [{ x: 190, y: 100 }] }]);
    expect(vp.zoom).toBeCloseTo(Math.min(800 / 228, 600 / 120), 9);
    expect([vp.offsetX, vp.offsetY]).toEqual([95, 50]);
  });

  it('fits a horizontal line by its width alone', () => {
    const vp = viewport();
    vp.zoomToFit([
      {
        vertices: [
          { x: 0, y: 5 },
          { x: 200, y: 5 },
        ],
      },
    ]);
    expect(vp.zoom).toBeCloseTo(800 / 240, 9);
    expect([vp.offsetX, vp.offsetY]).toEqual([100, 5]);
  });

  it.each([
    ['an empty list', []],
    ['a single point', [{ vertices: [{ x: 3, y: 4 }] }]],
    ['regions without vertices', [{ vertices: [] }, { vertices: [] }]],
  ])('changes nothing for %s', (_name, regions) => {
    const vp = viewport();
    const cb = vi.fn();
    vp.onZoomChange = cb;
    vp.zoomToFit(regions);
    expect([vp.zoom, vp.offsetX, vp.offsetY]).toEqual([1, 0, 0]);
    expect(cb).not.toHaveBeenCalled();
  });

  it.each([
    [0, 0],
    [0, 600],
    [800, 0],
    [NaN, NaN],
  ])('keeps a usable camera on a canvas of %d x %d', (w, h) => {
    const vp = viewport(w, h);
    vp.zoomToFit([rect(10, 20, 110, 70)]);
    expect(vp.zoom).toBeGreaterThan(0);
    expect(Number.isFinite(vp.zoom)).toBe(true);
    expect([vp.offsetX, vp.offsetY]).toEqual([60, 45]);
    const p = vp.screenToWorld(0, 0);
    expect(Number.isNaN(p.x) || Number.isNaN(p.y)).toBe(false);
    // Once the canvas is laid out the next fit works normally.
    vp.resize(800, 600);
    vp.zoomToFit([rect(10, 20, 110, 70)]);
    expect(vp.zoom).toBeCloseTo(800 / 120, 9);
  });
});
