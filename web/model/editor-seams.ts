// The surfaces the Editor draws on as far as it uses them, and the display
// switches of the frame renderer that the editor keeps for panels.

/** The canvas' parent element as far as the editor uses it. */
export interface CanvasParent {
  readonly clientWidth: number;
  readonly clientHeight: number;
}

/** The main canvas as far as the editor uses it; an HTMLCanvasElement fits. */
export interface EditorCanvas {
  width: number;
  height: number;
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
