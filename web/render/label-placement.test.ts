import { describe, expect, it } from 'vitest';
import { Editor } from '../model/editor';
import { meshFromLists } from '../model/mesh-record';
import { producePlain } from '../model/immutable';
import type { BoundaryCondition, Region } from '../model/project';
import { Viewport } from '../model/viewport';
import { drawBoundaryEdges, edgeLabelCentres } from './boundary-edges';
import { FrameRenderer } from './frame-renderer';
import { GeometryRenderer } from './geometry-renderer';
import { GridRenderer } from './grid-renderer';
import { IsothermRenderer, labelSegmentIndices } from './isotherms';
import { boxesOverlap, centredBox, LabelPlacer, type LabelBox } from './label-placement';
import { probeBoxes } from './probe-tooltip';
import { recordingContext, type RecordedCall } from './test-context';
import { twoTriangleResults } from './test-results';

const box = (x: number, y: number, width = 20, height = 10): LabelBox => ({ x, y, width, height });

describe('LabelPlacer', () => {
  it.each([
    ['a free place', [], [box(0, 0)], box(0, 0)],
    ['the first free of its places', [box(0, 0)], [box(5, 5), box(5, 40)], box(5, 40)],
    ['nothing when every place is taken', [box(0, 0)], [box(5, 5), box(-5, 2)], null],
    ['nothing when a place is within the gap of another label', [box(0, 0)], [box(21, 0)], null],
    ['a place just beyond the gap', [box(0, 0)], [box(23, 0)], box(23, 0)],
  ])('gives a label %s', (_, taken, candidates, answer) => {
    const labels = new LabelPlacer();
    taken.forEach((b, k) => labels.place(`taken ${k}`, [b]));
    expect(labels.place('new', candidates)).toEqual(answer);
  });

  it('leaves out a label that would stand on or beside the same text, though another place is free', () => {
    const labels = new LabelPlacer();
    expect(labels.place('Adiabatic', [box(0, 0)])).not.toBeNull();
    expect(labels.place('Adiabatic', [box(10, 0), box(100, 100)])).toBeNull();
    expect(labels.place('Adiabatic', [box(24, 0)])).toBeNull();
    // Further off than half its height, the same text is another label.
    expect(labels.place('Adiabatic', [box(0, 20)])).toEqual(box(0, 20));
    // Another text beside it moves on to its next place instead.
    expect(labels.place('Interior', [box(10, 0), box(100, 100)])).toEqual(box(100, 100));
  });

  it('keeps labels off blocked areas, which count as no text', () => {
    const labels = new LabelPlacer();
    labels.block(box(0, 0, 8, 8));
    expect(labels.isFree(box(4, 4))).toBe(false);
    expect(labels.place('', [box(4, 4), box(0, 30)])).toEqual(box(0, 30));
  });

  it('finds what is taken across cells, large boxes and moved copies alike', () => {
    const labels = new LabelPlacer();
    labels.block(box(-5000, -5000, 20000, 20000));
    expect(labels.isFree(box(700, 300))).toBe(false);
    const small = new LabelPlacer();
    small.place('a', [box(60, 60, 10, 10)]);
    expect(small.isFree(box(66, 66))).toBe(false);
    expect(small.isFree(box(200, 200))).toBe(true);
    const moved = small.moved(140, 140);
    expect(moved.isFree(box(200, 200))).toBe(false);
    expect(moved.boxes()).toEqual([box(200, 200, 10, 10)]);
    // A box that is not a number takes nothing.
    small.block(box(Number.NaN, 0));
    expect(small.boxes()).toHaveLength(1);
  });
});

describe('the places a label may take', () => {
  it.each([
    [
      { x: 0, y: 50 },
      { x: 100, y: 50 },
    ],
    [
      { x: 50, y: 0 },
      { x: 50, y: 100 },
    ],
    [
      { x: 0, y: 0 },
      { x: 80, y: 60 },
    ],
  ])('beside an edge from %o to %o, clear of its midpoint handle', (a, b) => {
    const [first, ...beside] = edgeLabelCentres({ a, b }, 60);
    expect(first).toEqual({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });
    const handle = centredBox(first!.x, first!.y, 8, 8);
    for (const c of beside) {
      const label = centredBox(c.x, c.y, 60, 14);
      expect(boxesOverlap(label, { ...handle, x: handle.x - 2, y: handle.y - 2, width: 12, height: 12 })).toBe(false);
    }
    expect(beside).toHaveLength(2);
  });

  it('puts the probe first where it always stood, then round the pointer', () => {
    const boxes = probeBoxes({ x: 100, y: 100 }, 40);
    expect(boxes[0]).toEqual({ x: 111, y: 76, width: 46, height: 16 });
    expect(boxes.every((b) => b.x + b.width < 100 || b.x > 100)).toBe(true);
    for (let i = 0; i < boxes.length; i++)
      for (let j = i + 1; j < boxes.length; j++) expect(boxesOverlap(boxes[i]!, boxes[j]!)).toBe(false);
  });

  it.each([
    [1, [0]],
    [2, [1, 0]],
    [9, [4, 2, 6, 1, 3, 5, 7]],
  ])('tries an isotherm of %d segments at its middle one first, then along it', (count, indices) => {
    expect(labelSegmentIndices(count)).toEqual(indices);
  });
});

/** The label boxes a recording shows: the fills in one of the label box colours. */
function labelBoxes(calls: RecordedCall[], color: string): LabelBox[] {
  return calls
    .filter((c) => c.op === 'fillRect' && c.fillStyle === color)
    .map((c) => {
      const [x, y, width, height] = c.args as number[];
      return { x: x!, y: y!, width: width!, height: height! };
    });
}

function noneOverlap(boxes: LabelBox[]): boolean {
  return boxes.every((a, i) => boxes.every((b, j) => i === j || !boxesOverlap(a, b)));
}

describe('labels drawn on the canvas', () => {
  const camera = new Viewport();
  camera.resize(800, 600);

  it('name a condition on many short edges once per stretch, none on another', () => {
    // A wall face of 40 edges of 2 mm each: every label is wider than its edge.
    const vertices = [];
    for (let k = 0; k <= 40; k++) vertices.push({ x: -40 + 2 * k, y: 0 });
    vertices.push({ x: 40, y: 20 }, { x: -40, y: 20 });
    const region: Region = { id: 'r1', name: 'Wall', materialId: 'concrete', layerId: 'layer-1', vertices };
    const bc: BoundaryCondition = {
      id: 'bc1',
      name: 'Adiabatic',
      type: 'adiabatic',
      temperature: 0,
      filmCoefficient: 0,
      emissivity: 0.9,
      tag: 'adiabatic',
      edges: Array.from({ length: 40 }, (_, k) => ({ regionId: 'r1', edgeIndex: k })),
    };
    const { ctx, calls } = recordingContext();
    drawBoundaryEdges(ctx, camera, [region], [bc], [], true, new LabelPlacer());
    const boxes = labelBoxes(calls, 'rgba(15, 15, 26, 0.8)');
    // "Adiabatic" is 58 px wide with its padding: 80 px of edges hold one, and the rest are left out.
    expect(boxes.length).toBeGreaterThan(0);
    expect(boxes.length).toBeLessThan(3);
    expect(noneOverlap(boxes)).toBe(true);
  });

  it('put the probe beside the fRsi reading at the marker, not on it', () => {
    const { ctx, calls } = recordingContext();
    const canvas = { width: 800, height: 600, parentElement: null, getContext: () => ctx };
    let frames: FrameRenderer | null = null;
    const editor = new Editor({
      canvas,
      createRenderer: (owner) =>
        (frames = new FrameRenderer(owner, { grid: new GridRenderer(), geometry: new GeometryRenderer(), gpu: null })),
    });
    const results = twoTriangleResults(1, { x: 0.5, y: 0.5 });

    editor.replaceProject(producePlain(editor.project, (d) => void (d.resultsDisplay.decimalPlaces = 2)));
    editor.results = results;
    editor.activeTab = 'results';
    // The whole detail 20 px wide, as a large one at 1 % zoom: the pointer on it is by the marker.
    editor.viewport.zoom = 20;
    editor.mouseWorldPos = { x: 0.6, y: 0.1 };
    const renderer = frames as unknown as FrameRenderer;
    renderer.updateProbeTemp({ x: 0.6, y: 0.1 });
    expect(renderer.getProbeTemp()).not.toBeNull();
    renderer.renderFrame();
    const [reading] = labelBoxes(calls, 'rgba(15, 15, 26, 0.8)');
    const [probe] = labelBoxes(calls, 'rgba(15, 15, 26, 0.9)');
    expect(reading && probe).toBeTruthy();
    expect(boxesOverlap(reading!, probe!)).toBe(false);
    // Where the probe always stood, it would cover the reading.
    const usual = probeBoxes(editor.viewport.worldToScreen(0.6, 0.1), probe!.width - 6)[0]!;
    expect(boxesOverlap(reading!, usual)).toBe(true);
  });

  it('keep the isotherm values apart', () => {
    // A field rising steeply along x: ten levels close together.
    const nodes = [];
    const temperatures = [];
    for (let i = 0; i <= 20; i++)
      for (let j = 0; j <= 2; j++) {
        nodes.push({ x: i, y: j });
        temperatures.push(i);
      }
    const triangles = [];
    for (let i = 0; i < 20; i++)
      for (let j = 0; j < 2; j++) {
        const a = 3 * i + j;
        triangles.push(
          { n0: a, n1: a + 3, n2: a + 4, region_index: 0 },
          { n0: a, n1: a + 4, n2: a + 1, region_index: 0 },
        );
      }
    const field = { mesh: meshFromLists(nodes, triangles), temperatures, min_temp: 0, max_temp: 20 };
    const { ctx, calls } = recordingContext();
    new IsothermRenderer().render(ctx, camera, field, 10, true, 2, new LabelPlacer());
    const boxes = labelBoxes(calls, 'rgba(15, 15, 26, 0.7)');
    expect(boxes.length).toBeGreaterThan(0);
    expect(noneOverlap(boxes)).toBe(true);
    // Without a placer they would stand on top of each other.
    const plain = recordingContext();
    new IsothermRenderer().render(plain.ctx, camera, field, 10, true, 2);
    expect(noneOverlap(labelBoxes(plain.calls, 'rgba(15, 15, 26, 0.7)'))).toBe(false);
  });
});
