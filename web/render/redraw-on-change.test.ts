import { describe, expect, it, vi } from 'vitest';
import { Editor } from '../model/editor';
import type { EditorToolManager } from '../model/editor-seams';
import { createDefaultProject } from '../model/project';
import { sampleResults } from '../model/sample-results';
import type { GpuMapLayer } from './frame-renderer';
import type { FrameRenderer } from './frame-renderer';
import { mainCanvasDrawing } from './main-canvas-drawing';
import { RedrawLoop } from './render-loop';
import { recordingContext } from './test-context';

vi.mock('../common/status-message', () => ({ setStatusMessage: () => {} }));

const square = [
  { x: 0, y: 0 },
  { x: 10, y: 0 },
  { x: 10, y: 10 },
  { x: 0, y: 10 },
];

/** A tool manager whose tool choice is all there is to it. */
function toolManager(): EditorToolManager & { choose(id: string): void } {
  const changed: (() => void)[] = [];
  const tool = {
    name: 'select',
    onMouseDown: () => {},
    onMouseMove: () => {},
    onMouseUp: () => {},
    onKeyDown: () => {},
    render: () => {},
    reset: () => {},
  };
  return {
    active: tool,
    setTool: () => {},
    choose: () => changed.forEach((callback) => callback()),
    onChange: (callback) => changed.push(callback),
    dispatchMouseDown: () => {},
    dispatchMouseMove: () => {},
    dispatchMouseUp: () => {},
    dispatchKeyDown: () => {},
    render: () => {},
    tabChanged: () => {},
  };
}

/** A GPU layer that starts when the test says so. */
function gpuLayer() {
  let started: () => void = () => {};
  let ready = false;
  const layer = {
    get initialized(): boolean {
      return ready;
    },
    renderResults: () => {},
    renderMeshPreview: () => {},
    clear: () => {},
    resize: () => {},
    onPictureLost: null as (() => void) | null,
    start: () =>
      new Promise<void>((done) => {
        started = done;
      }),
    finishStart: async () => {
      ready = true;
      started();
      await Promise.resolve();
    },
  } satisfies GpuMapLayer & Record<string, unknown>;
  return layer;
}

/** The page's editor on a recording canvas; frames wait in a queue until `drawFrames` runs them. */
function watchedEditor() {
  const queue: (() => void)[] = [];
  const gpu = gpuLayer();
  const { ctx } = recordingContext();
  const parent = { clientWidth: 400, clientHeight: 300 };
  const canvas = { width: 400, height: 300, parentElement: parent, getContext: () => ctx };
  const tools = toolManager();
  const drawing = mainCanvasDrawing(gpu, (frame) => queue.push(frame));
  let renderer: FrameRenderer | null = null;
  const editor = new Editor({
    canvas,
    gpuLayer: gpu,
    ...drawing,
    createRenderer: (owner) => (renderer = drawing.createRenderer(owner) as FrameRenderer),
    createToolManager: () => tools,
  });
  /** Runs the waiting frames; how many there were. */
  const drawFrames = (): number => {
    let drawn = 0;
    while (queue.length > 0) {
      queue.shift()!();
      drawn += 1;
    }
    return drawn;
  };
  drawFrames();
  return { editor, gpu, tools, parent, frames: renderer as unknown as FrameRenderer, drawFrames };
}

type Watched = ReturnType<typeof watchedEditor>;

describe('the main canvas is drawn once after each change of what it shows', () => {
  const changes: [string, (w: Watched) => void | Promise<void>][] = [
    ['a command on the project', ({ editor }) => void editor.addRegion(square)],
    ['an edit made without notification', ({ editor }) => void editor.updateProject((d) => void (d.grid.size = 7))],
    ['a gathered move stored unrecorded', ({ editor }) => editor.setProjectUnrecorded({ ...editor.project })],
    ['another project in its place', ({ editor }) => editor.replaceProject(createDefaultProject())],
    ['undo', ({ editor }) => editor.undo()],
    ['redo', ({ editor }) => editor.redo()],
    ['a change notification', ({ editor }) => editor.notifyChange()],
    ['results', ({ editor }) => void (editor.results = sampleResults())],
    ['the tab', ({ editor }) => void (editor.activeTab = 'results')],
    ['the preview mesh', ({ editor }) => void (editor.previewMesh = { nodes: [], triangles: [] })],
    ['the overlap marks', ({ editor }) => void (editor.overlaps = [])],
    ['the mesh quality colours', ({ editor }) => void (editor.showMeshQuality = true)],
    ['the edge dimensions', ({ editor }) => void (editor.showDimensions = true)],
    ['the count of regions under the pointer', ({ editor }) => void (editor.overlapCount = 2)],
    ['the snap marker', ({ editor }) => void (editor.currentSnap = { point: { x: 1, y: 1 }, type: 'grid' })],
    ['the pointer in the model', ({ editor }) => void (editor.mouseWorldPos = { x: 3, y: 4 })],
    ['the pointer on the canvas', ({ editor }) => void (editor.mouseScreenPos = { x: 30, y: 40 })],
    ['the selected region', ({ editor }) => editor.selectRegion('r1')],
    ['a region added to the selection', ({ editor }) => editor.toggleSelection('r1')],
    ['the selected edge', ({ editor }) => editor.selectEdge('r1', 0)],
    ['a pan', ({ editor }) => editor.viewport.pan(5, 0)],
    ['a zoom', ({ editor }) => editor.viewport.zoomAt(10, 10, 1.1)],
    ['a fit to the model', ({ editor }) => editor.viewport.zoomToFit([{ vertices: square }])],
    ['the zoom reset', ({ editor }) => editor.viewport.resetZoom()],
    [
      'the canvas size',
      ({ editor, parent }) => {
        parent.clientWidth = 500;
        editor.resize();
      },
    ],
    ['the temperature map switch', ({ editor }) => void (editor.showTempMap = false)],
    ['the isotherm switch', ({ editor }) => void (editor.showIsotherms = false)],
    ['the mesh switch', ({ editor }) => void (editor.showMesh = false)],
    ['the flux switch', ({ editor }) => void (editor.showFlux = true)],
    ['the probe switch', ({ editor }) => void (editor.showTempProbe = false)],
    ['the isotherm count', ({ editor }) => void (editor.isothermCount = 4)],
    ['the arrow scale', ({ editor }) => void (editor.fluxScale = 4)],
    ['another tool', ({ tools }) => tools.choose('polygon')],
    ['the GPU layer started', ({ gpu }) => gpu.finishStart()],
    ['the GPU layer lost its picture', ({ gpu }) => gpu.onPictureLost?.()],
    [
      'the probe leaving the canvas',
      ({ frames, drawFrames }) => {
        frames.probeTemp = 12;
        drawFrames();
        frames.clearProbe();
      },
    ],
  ];

  it.each(changes)('%s', async (_name, change) => {
    const watched = watchedEditor();
    // Undo and redo need a step to go back and forth over.
    watched.editor.addRegion(square);
    watched.editor.undo();
    if (_name === 'undo') watched.editor.redo();
    watched.drawFrames();
    await change(watched);
    expect(watched.drawFrames()).toBe(1);
    // Nothing changed since: nothing is drawn.
    expect(watched.drawFrames()).toBe(0);
  });

  it('draws nothing while nothing changes, also when its state is read', () => {
    const { editor, frames, drawFrames } = watchedEditor();
    void [editor.project, editor.results, editor.previewMesh, editor.overlaps, editor.currentSnap];
    void [editor.mouseWorldPos, editor.showTempMap, frames.getProbeTemp(), editor.getSelectedRegions()];
    expect(drawFrames()).toBe(0);
  });

  it('draws many changes before the next frame as one frame', () => {
    const { editor, drawFrames } = watchedEditor();
    editor.addRegion(square);
    editor.selectRegion('r1');
    editor.viewport.pan(3, 3);
    editor.mouseScreenPos = { x: 1, y: 1 };
    expect(drawFrames()).toBe(1);
  });
});

describe('the redraw loop', () => {
  it('reports a frame that fails and draws again at the next request', () => {
    const frames: (() => void)[] = [];
    const failures: unknown[] = [];
    const boom = new Error('boom');
    let drawn = 0;
    const loop = new RedrawLoop(
      {
        renderFrame: () => {
          drawn += 1;
          throw boom;
        },
        reportFailure: (error) => failures.push(error),
      },
      (frame) => frames.push(frame),
    );
    loop.request();
    frames.shift()!();
    loop.request();
    frames.shift()!();
    expect([drawn, failures, frames]).toEqual([2, [boom, boom], []]);
  });

  it('asks for another frame when the frame being drawn makes a change', () => {
    const frames: (() => void)[] = [];
    let loop: RedrawLoop | null = null;
    let drawn = 0;
    loop = new RedrawLoop(
      {
        renderFrame: () => {
          drawn += 1;
          if (drawn === 1) loop?.request();
        },
        reportFailure: () => {},
      },
      (frame) => frames.push(frame),
    );
    loop.request();
    while (frames.length > 0) frames.shift()!();
    expect(drawn).toBe(2);
  });
});
