import { afterEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '../model/editor';
import type { Results } from '../model/results-record';
import { producePlain } from '../model/immutable';
import { createDefaultViewSettings, type Material, type TabId } from '../model/project';
import { arrowScale, FrameRenderer, mapRange, tabVisibility, type GpuMapLayer } from './frame-renderer';
import { GeometryRenderer } from './geometry-renderer';
import { GridRenderer } from './grid-renderer';
import { drawLegends } from './model-legends';
import { recordingContext } from './test-context';
import { twoTriangleResults } from './test-results';
import { packedFluxes } from '../model/results-record';
import { recordSolvedModel } from '../model/solved-model';
import { convectiveOnR1 } from '../model/test-shapes';

const status = vi.hoisted(() => ({ messages: [] as string[] }));
vi.mock('../common/status-message', () => ({ setStatusMessage: (text: string) => status.messages.push(text) }));

afterEach(() => {
  status.messages.length = 0;
  vi.restoreAllMocks();
});

function fakeGpu(initialized: boolean): GpuMapLayer & { calls: string[] } {
  const calls: string[] = [];
  return {
    initialized,
    calls,
    renderResults: () => calls.push('map'),
    renderMeshPreview: () => calls.push('preview'),
    clear: () => calls.push('clear'),
  };
}

/** An editor on a recording canvas, drawn by a frame renderer with the given GPU layer and model drawer. */
function drawnEditor(gpu: GpuMapLayer | null, geometry = new GeometryRenderer()) {
  const { ctx, calls } = recordingContext();
  const canvas = { width: 400, height: 300, parentElement: null, getContext: () => ctx };
  let frames: FrameRenderer | null = null;
  const editor = new Editor({
    canvas,
    createRenderer: (owner) => (frames = new FrameRenderer(owner, { grid: new GridRenderer(), geometry, gpu })),
  });
  return { editor, frames: frames as unknown as FrameRenderer, calls };
}

/** Two triangles over 0..10 x 0..10 mm from 0 °C to 20 °C. */
const results = (): Results => twoTriangleResults(10, { x: 0, y: 5 });

const preview = () => ({ mesh: results().mesh, triMinAngles: [30, 30] });

describe('a frame that fails', () => {
  it('draws the steps after the failing one and reports the first failure once', () => {
    const broken = new GeometryRenderer();
    broken.renderModel = () => {
      throw new Error('no such colour');
    };
    const { editor, frames, calls } = drawnEditor(null, broken);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    editor.currentSnap = { point: { x: 0, y: 0 }, type: 'grid' };
    for (let k = 0; k < 3; k++) frames.renderFrame();
    // The snap marker (a later step) is drawn on every frame all the same.
    expect(calls.filter((c) => c.op === 'arc')).toHaveLength(3);
    expect(logged).toHaveBeenCalledTimes(1);
    expect(status.messages).toEqual(['⚠ Drawing the canvas failed: no such colour']);
  });

  it('is not drawn at all on a canvas of no size (a hidden one), and reports nothing', () => {
    const { editor, frames, calls } = drawnEditor(null);
    const canvas = editor.canvas!;
    canvas.width = 0;
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    frames.renderFrame();
    expect(calls).toEqual([]);
    expect(logged).not.toHaveBeenCalled();
  });
});

describe('the layer beneath', () => {
  it('shows a preview made after a calculation on the mesh tab, until the next results', () => {
    const gpu = fakeGpu(true);
    const { editor, frames } = drawnEditor(gpu);
    editor.activeTab = 'mesh';
    editor.previewMesh = preview();
    frames.renderFrame();
    editor.results = results();
    frames.renderFrame();
    editor.previewMesh = preview();
    frames.renderFrame();
    editor.results = results();
    frames.renderFrame();
    expect(gpu.calls).toEqual(['preview', 'clear', 'preview', 'clear']);
  });

  it('asks the GPU layer again only when its picture would change', () => {
    const gpu = fakeGpu(true);
    const { editor, frames } = drawnEditor(gpu);
    editor.results = results();
    editor.activeTab = 'results';
    frames.renderFrame();
    frames.renderFrame();
    editor.viewport.pan(1, 0);
    frames.renderFrame();
    frames.showMesh = false;
    frames.renderFrame();
    expect(gpu.calls).toEqual(['map', 'map', 'map']);
  });

  it('is replaced by a flat map on the 2D canvas when the GPU layer did not start', () => {
    const { editor, frames, calls } = drawnEditor(fakeGpu(false));
    editor.results = results();
    editor.activeTab = 'results';
    frames.renderFrame();
    const fills = calls.filter((c) => c.op === 'fill').map((c) => String(c.fillStyle));
    // Mean temperatures 10 and 10: both triangles in the middle of the ramp (green).
    expect(fills).toContain('rgb(4,255,0)');
  });
});

describe('a field of one temperature', () => {
  // The wood square with an interior film and no exterior edge: 20 °C to within 1e-13 K.
  const flat = (): Results => ({
    ...results(),
    temperatures: Float64Array.from([20 - 7e-14, 20 + 1.2e-13, 20, 20 - 3e-14]),
    heat_fluxes: packedFluxes([
      { qx: 3e-12, qy: -1e-12 },
      { qx: -2e-12, qy: 4e-12 },
    ]),
    min_temp: 20 - 7e-14,
    max_temp: 20 + 1.2e-13,
  });

  it('is mapped in the ramp’s middle colour, without isotherms or flux arrows', () => {
    const spans: [number, number][] = [];
    const gpu = {
      ...fakeGpu(true),
      renderResults: (...args: unknown[]) => void spans.push([args[3] as number, args[4] as number]),
    };
    const { editor, frames, calls } = drawnEditor(gpu);
    editor.replaceProject(
      producePlain(editor.project, (draft) => {
        draft.viewSettings = {
          ...draft.viewSettings,
          results: { ...draft.viewSettings?.results, heatFluxArrows: true },
        };
      }),
    );
    frames.showFlux = true;
    editor.results = flat();
    editor.activeTab = 'results';
    frames.renderFrame();
    // The span is widened about the field, so every node sits at the middle of the ramp.
    const [[lo, hi]] = spans as [[number, number]];
    expect((20 - lo) / (hi - lo)).toBeCloseTo(0.5, 12);
    // The strokes are those of a frame drawn with isotherms and arrows turned off.
    const strokes = calls.filter((c) => c.op === 'stroke').map((c) => c.strokeStyle);
    calls.length = 0;
    frames.showFlux = false;
    frames.showIsotherms = false;
    frames.renderFrame();
    expect(strokes).toEqual(calls.filter((c) => c.op === 'stroke').map((c) => c.strokeStyle));
  });

  it('is drawn in one colour on the 2D canvas too', () => {
    const { editor, frames, calls } = drawnEditor(fakeGpu(false));
    editor.results = flat();
    editor.activeTab = 'results';
    frames.renderFrame();
    const fills = new Set(calls.filter((c) => c.op === 'fill').map((c) => String(c.fillStyle)));
    expect([...fills].filter((f) => f.startsWith('rgb('))).toEqual(['rgb(4,255,0)']);
  });
});

describe('the flags a tab is drawn with', () => {
  it('take a missing tab from that tab’s own defaults, and missing keys too', () => {
    const defaults = createDefaultViewSettings();
    const { results: _dropped, ...withoutResults } = defaults;
    expect(tabVisibility(withoutResults as Partial<typeof defaults>, 'results')).toEqual(defaults.results);
    const partial = { geometry: { grid: false } };
    expect(tabVisibility(partial, 'geometry')).toEqual({ ...defaults.geometry, grid: false });
    for (const tab of Object.keys(defaults) as TabId[]) expect(tabVisibility(undefined, tab)).toEqual(defaults[tab]);
  });

  it.each([
    ['small', 1],
    ['medium', 2],
    ['large', 4],
    ['huge', 3],
  ])('arrow scale %s is %s (the renderer’s own, here 3, for an unknown word)', (word, scale) => {
    expect(arrowScale(word, 3)).toBe(scale);
  });

  it('colour the map by the manual range, else by the meshed nodes', () => {
    const r = { ...results(), temperatures: Float64Array.from([2, 10, 20, 10, 0]), min_temp: 0 };
    expect(mapRange(r, { mode: 'manual', minTemp: -5, maxTemp: 5 })).toEqual({ min: -5, max: 5 });
    expect(mapRange(r, { mode: 'auto', minTemp: -5, maxTemp: 5 })).toEqual({ min: 2, max: 20 });
  });
});

describe('the legends', () => {
  it('stack the material legend above the boundary legend instead of over it', () => {
    const { ctx, calls } = recordingContext();
    const layer = { id: 'l1', name: 'L', visible: true, calcActive: true, color: '#888888', materialId: 'm1' };
    const region = {
      id: 'r1',
      name: 'R',
      materialId: 'm1',
      layerId: 'l1',
      vertices: [
        { x: 0, y: 0 },
        { x: 1, y: 0 },
        { x: 1, y: 1 },
      ],
    };
    const material = {
      id: 'm1',
      name: 'Brick',
      conductivity: 0.77,
      emissivity: 0.9,
      category: 'solid' as const,
      color: '#aa5533',
    };
    const bc = {
      id: 'bc1',
      name: 'Inside',
      type: 'convective' as const,
      temperature: 20,
      filmCoefficient: 7.7,
      emissivity: 0.9,
      tag: 'interior',
      edges: [{ regionId: 'r1', edgeIndex: 0 }],
    };
    drawLegends(
      ctx,
      600,
      { boundary: true, materials: true },
      { conditions: [bc], materials: [material], regions: [region], layers: [layer] },
    );
    const boxes = calls.filter((c) => c.op === 'roundRect' && c.args[0] === 10).map((c) => c.args as number[]);
    expect(boxes).toHaveLength(2);
    const [boundary, materials] = boxes as [number[], number[]];
    expect(boundary[1]! + boundary[3]!).toBe(590);
    expect(materials[1]! + materials[3]!).toBeLessThanOrEqual(boundary[1]! - 10);
    expect(calls.some((c) => c.op === 'fillText' && c.args[0] === 'Brick (0.77 W/mK)')).toBe(true);
  });
});

/** A 10 mm square on one brown layer, with an interior condition on its left edge (through the fRsi point). */
function squareProject(editor: Editor, materialId: string, materials: Material[]): void {
  editor.replaceProject(
    producePlain(editor.project, (draft) => {
      draft.layers = [
        { id: 'l1', name: 'Wood layer', visible: true, calcActive: true, color: '#8B6914', materialId: 'wood' },
      ];
      draft.activeLayerId = 'l1';
      draft.materials = materials;
      draft.regions = [
        {
          id: 'r1',
          name: 'Square',
          materialId,
          layerId: 'l1',
          vertices: [
            { x: 0, y: 0 },
            { x: 10, y: 0 },
            { x: 10, y: 10 },
            { x: 0, y: 10 },
          ],
        },
      ];
      draft.boundaryConditions = [
        {
          id: 'bc1',
          name: 'Inside',
          type: 'convective',
          temperature: 20,
          filmCoefficient: 7.7,
          emissivity: 0.9,
          tag: 'interior',
          edges: [{ regionId: 'r1', edgeIndex: 3 }],
        },
      ];
    }),
  );
}

const ownMaterial = (id: string, color: string): Material => ({
  id,
  name: `Own ${id}`,
  conductivity: 2,
  emissivity: 0.9,
  category: 'solid',
  color,
});

describe('the material a region is drawn in', () => {
  it.each([
    ['a library material the project does not list', 'concrete', [], '#7A7A7A', 'Concrete (1.8 W/mK)'],
    [
      'a library id the project redefines',
      'concrete',
      [ownMaterial('concrete', '#123456')],
      '#123456',
      'Own concrete (2 W/mK)',
    ],
    ['a material of the project’s own', 'm1', [ownMaterial('m1', '#224466')], '#224466', 'Own m1 (2 W/mK)'],
    ['a material found nowhere', 'gone', [], '#8B6914', null],
  ])('is the calculation’s: %s', (_case, materialId, materials, fill, legendRow) => {
    const { editor, frames, calls } = drawnEditor(null);
    squareProject(editor, materialId, materials);
    editor.activeTab = 'materials';
    frames.renderFrame();
    const regionFills = calls.filter((c) => c.op === 'fill' && c.fillStyle !== '#FFFFFF').map((c) => c.fillStyle);
    expect(regionFills).toContain(fill);
    const rows = calls.filter((c) => c.op === 'fillText' && String(c.args[0]).endsWith('W/mK)')).map((c) => c.args[0]);
    expect(rows).toEqual(legendRow ? [legendRow] : []);
  });
});

/** The square between an interior at 20 °C and an exterior at 0 °C, the range of `results()`. */
function squareBetween(editor: Editor): void {
  squareProject(editor, 'concrete', []);
  editor.replaceProject(
    producePlain(editor.project, (draft) => {
      draft.boundaryConditions.push(convectiveOnR1('bc2', 'exterior', 0, 25, 1));
    }),
  );
}

describe('the fRsi marker', () => {
  it('is drawn after the boundary edges and the isotherms, so that none crosses its label', () => {
    const { editor, frames, calls } = drawnEditor(null);
    squareBetween(editor);
    editor.results = results();
    editor.activeTab = 'results';
    frames.renderFrame();
    const label = calls.findIndex((c) => c.op === 'fillText' && c.args[0] === '15.00°C');
    const lastLine = calls.findLastIndex((c) => c.op === 'stroke' && /^(#FF4444|rgba\()/.test(String(c.strokeStyle)));
    expect(label).toBeGreaterThan(0);
    expect(calls.some((c, k) => k < lastLine && c.op === 'stroke' && c.strokeStyle === '#FF4444')).toBe(true);
    expect(label).toBeGreaterThan(lastLine);
  });

  // A field past its conditions' range by more than 1 % of it is no result:
  // its lowest surface temperature is not labelled. Results solved for
  // other conditions than the project's now are judged against their own.
  it.each([
    ['inside the range of the project’s conditions', true, [0, 10, 20, 10], null],
    ['past that range', false, [-4667.58, 10, 20, 10], null],
    ['past the range of the conditions it was solved for', false, [0, 10, 20, 10], 5],
    ['inside that range, past the project’s', true, [-4667.58, 10, 20, 10], -5000],
  ])('of a field %s: drawn %s', (_, drawn, temperatures, solvedExterior) => {
    const { editor, frames, calls } = drawnEditor(null);
    squareBetween(editor);
    const field = { ...results(), temperatures: Float64Array.from(temperatures) };
    if (solvedExterior !== null) {
      const conditions = [
        editor.project.boundaryConditions[0]!,
        convectiveOnR1('bc2', 'exterior', solvedExterior, 25, 1),
      ];
      recordSolvedModel(field, { regions: editor.project.regions, boundaryConditions: conditions });
    }
    editor.results = field;
    editor.activeTab = 'results';
    frames.renderFrame();
    expect(calls.some((c) => c.op === 'fillText' && c.args[0] === '15.00°C')).toBe(drawn);
    expect(calls.some((c) => c.op === 'stroke' && c.strokeStyle === '#9a9a9a')).toBe(drawn);
  });
});
