import { describe, expect, it } from 'vitest';
import {
  arrowheadCorners,
  gridCellOrigin,
  gridLayout,
  hitTestHandle,
  modelToSheet,
  rectInside,
  rectsTouch,
} from './sheet-geometry';
import { resizedRect } from './tools/sheet-select-tool';

const a4 = { paperSize: 'A4', orientation: 'landscape' };

describe('grid layout', () => {
  it.each([
    ['three sheets on a 1200 × 600 canvas', 3, 1200, 600, 2, 2],
    ['four sheets on a square canvas', 4, 800, 800, 1, 4],
    ['two sheets tied on a 1000 × 400 canvas take one column', 2, 1000, 400, 1, 2],
    ['no sheet', 0, 800, 600, 1, 0],
  ])('%s', (_name, n, width, height, cols, rows) => {
    const layout = gridLayout(
      Array.from({ length: n }, () => a4),
      width,
      height,
    );
    expect([layout.cols, layout.rows]).toEqual([cols, rows]);
  });

  it('uses the largest paper width and height separately, 20 mm apart', () => {
    const layout = gridLayout([a4, { paperSize: 'A3', orientation: 'portrait' }], 1000, 400);
    expect([layout.maxPW, layout.maxPH, layout.gap]).toEqual([297, 420, 20]);
    expect(gridCellOrigin(1, { ...layout, cols: 2 })).toEqual({ x: 317, y: 0 });
  });
});

describe('resize handles', () => {
  const rect = { x: 10, y: 20, width: 100, height: 50 };
  it.each([
    [10, 20, 'nw'],
    [111, 69, 'se'],
    [60, 21, 'n'],
    [60, 70, 's'],
    [9, 45, 'w'],
    [110, 45, 'e'],
    [60, 45, null],
    [60, 24, null],
  ])('(%d, %d) hits %s', (x, y, name) => {
    expect(hitTestHandle(x, y, rect, 3)).toBe(name);
  });

  it('keeps the opposite edge and at least 10 mm when dragged past it', () => {
    const press = { id: 'vp', handle: 'w' as const, press: { x: 0, y: 0 }, x0: 10, y0: 20, w0: 50, h0: 30 };
    expect(resizedRect(press, 45, 0)).toEqual({ x: 50, y: 20, width: 10, height: 30 });
    expect(resizedRect({ ...press, handle: 'se' }, 20, 10)).toEqual({ x: 10, y: 20, width: 70, height: 40 });
    expect(resizedRect({ ...press, handle: 'n' }, 0, 100)).toEqual({ x: 10, y: 40, width: 50, height: 10 });
  });
});

describe('box tests', () => {
  const box = { x: 0, y: 0, width: 50, height: 50 };
  it('inside takes edges, touching needs area', () => {
    expect(rectInside({ x: 0, y: 0, width: 50, height: 50 }, box)).toBe(true);
    expect(rectInside({ x: 25, y: 0, width: 50, height: 10 }, box)).toBe(false);
    expect(rectsTouch({ x: 25, y: 0, width: 50, height: 10 }, box)).toBe(true);
    expect(rectsTouch({ x: 50, y: 0, width: 10, height: 10 }, box)).toBe(false);
  });
});

describe('model to sheet', () => {
  it('puts the model centre at the viewport centre and turns y down', () => {
    const vp = { x: 0, y: 0, width: 100, height: 50, modelCenter: { x: 500, y: 200 }, modelScale: 0.1 };
    expect(modelToSheet(vp as never, 500, 200)).toEqual({ x: 50, y: 25 });
    expect(modelToSheet(vp as never, 600, 300)).toEqual({ x: 60, y: 15 });
  });
});

describe('arrowheads', () => {
  it('point at the tip and open back towards the start; none for points too close', () => {
    const corners = arrowheadCorners({ x: 10, y: 0 }, { x: 0, y: 0 }, 2, 0.1)!;
    expect(corners[0]).toEqual({ x: 10, y: 0 });
    expect(corners[1].x).toBeCloseTo(8);
    expect(corners[1].y).toBeCloseTo(0.7);
    expect(corners[2].y).toBeCloseTo(-0.7);
    expect(arrowheadCorners({ x: 0.05, y: 0 }, { x: 0, y: 0 }, 2, 0.1)).toBeNull();
  });
});
