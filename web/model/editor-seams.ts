// What the Editor takes from outside: the main canvas, the GPU drawing layer,
// timers, the autosave writer and the parts of later subsystems (input
// routing, frame renderer, render loop). Everything is optional so the
// editing core can be built on its own, in tests or off-screen.
import type { Editor } from './editor';
import type { Project } from './project';
import type { TimerFacility } from './autosave-timer';
import type { Viewport } from '../ui/viewport';

/** The canvas' parent element as far as the editor uses it. */
export interface CanvasParent {
  readonly clientWidth: number;
  readonly clientHeight: number;
  readonly style: { background: string };
}

/** The main canvas as far as the editor uses it; an HTMLCanvasElement fits. */
export interface EditorCanvas {
  width: number;
  height: number;
  readonly style: { position: string; left: string; top: string };
  readonly parentElement: CanvasParent | null;
  getContext(kind: '2d'): CanvasRenderingContext2D | null;
}

/** The GPU layer beneath the main canvas (temperature map, mesh). */
export interface GpuLayer {
  start(parent: CanvasParent, width: number, height: number): Promise<void>;
  resize(width: number, height: number): void;
}

/** The frame renderer's display switches that the editor reads and writes for panels. */
export interface RendererSwitches {
  showTempMap: boolean;
  showIsotherms: boolean;
  showMesh: boolean;
  showFlux: boolean;
  showTempProbe: boolean;
  isothermCount: number;
  fluxScale: number;
  getProbeTemp(): number | null;
}

export interface EditorOptions {
  canvas?: EditorCanvas | null;
  project?: Project;
  viewport?: Viewport;
  gpuLayer?: GpuLayer | null;
  timers?: TimerFacility;
  /** Writes the project of that moment; runs 500 ms after the last notification. */
  autosave?: (project: Project) => void;
  /** Attaches pointer, wheel and key handling to the canvas. */
  attachInput?: (editor: Editor) => void;
  /** Creates the frame renderer the editor holds as `renderer`. */
  createRenderer?: (editor: Editor) => RendererSwitches;
  /** Starts the per-frame redraw. */
  startRenderLoop?: (editor: Editor) => void;
}

/** Switches held until a frame renderer takes their place. */
export function plainRendererSwitches(): RendererSwitches {
  return {
    showTempMap: true,
    showIsotherms: true,
    showMesh: true,
    showFlux: false,
    showTempProbe: true,
    isothermCount: 10,
    fluxScale: 2,
    getProbeTemp: () => null,
  };
}
