import { describe, expect, it } from 'vitest';
import { createDefaultProject } from '../model/project';
import { sampleResults } from '../model/sample-results';
import type { SheetViewport } from '../model/sheet-model';
import { RasterCache } from './raster-cache';
import { testViewport } from './test-sheets';

const vp = testViewport();

function fakeCanvas(): HTMLCanvasElement {
  return { width: 0, height: 0, getContext: () => ({}) } as unknown as HTMLCanvasElement;
}

describe('viewport rasters', () => {
  it('are drawn again only when the picture changes, not when the viewport moves on the paper', () => {
    const cache = new RasterCache(fakeCanvas);
    const source = { project: createDefaultProject(), results: sampleResults(), geometryRenderer: null };
    let draws = 0;
    const get = (v: SheetViewport, s = source, w = 200) => cache.get('s/vp_1', v, s, w, 120, () => (draws += 1));
    get(vp);
    get({ ...vp, x: 40, y: 25 });
    get({ ...vp, x: 40, y: 25 }, source, 250); // a small zoom step keeps the raster
    expect(draws).toBe(1);
    get({ ...vp, x: 40, y: 25, modelScale: 0.5 });
    get({ ...vp, x: 40, y: 25, modelScale: 0.5, showIsotherms: false });
    get({ ...vp, x: 40, y: 25, modelScale: 0.5, showIsotherms: false }, { ...source, results: sampleResults() });
    get({ ...vp, x: 40, y: 25, modelScale: 0.5, showIsotherms: false }, { ...source, results: source.results }, 400);
    expect(draws).toBe(5);
  });
});
