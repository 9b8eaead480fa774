/**
 * Everything the editor draws the main canvas with, in the form its
 * constructor takes: the grid and model drawers it holds, the frame renderer
 * it creates, and the loop it starts, which draws a frame whenever the
 * editor or the page around it says that something shown has changed.
 */
import type { Editor, EditorOptions } from '../model/editor';
import { FrameRenderer, type GpuMapLayer } from './frame-renderer';
import { GeometryRenderer } from './geometry-renderer';
import { GridRenderer } from './grid-renderer';
import { redrawOnPageChanges } from './redraw-triggers';
import { startRenderLoop, type FrameScheduler } from './render-loop';

export type MainCanvasDrawing = Required<
  Pick<EditorOptions, 'gridRenderer' | 'geometryRenderer' | 'createRenderer' | 'startRenderLoop'>
>;

/** `schedule` runs a frame (by default on the next animation frame). */
export function mainCanvasDrawing(gpu: GpuMapLayer | null, schedule?: FrameScheduler): MainCanvasDrawing {
  const grid = new GridRenderer();
  const geometry = new GeometryRenderer();
  const frames = new WeakMap<Editor, FrameRenderer>();
  return {
    gridRenderer: grid,
    geometryRenderer: geometry,
    createRenderer: (editor) => {
      const renderer = new FrameRenderer(editor, { grid, geometry, gpu });
      frames.set(editor, renderer);
      return renderer;
    },
    startRenderLoop: (editor) => {
      const renderer = frames.get(editor);
      if (!renderer) return;
      const loop = startRenderLoop(renderer, schedule);
      editor.onRedrawNeeded(loop.request);
      if (typeof window !== 'undefined') redrawOnPageChanges(loop.request);
      if (gpu) gpu.onPictureLost = () => renderer.gpuPictureLost();
    },
  };
}
