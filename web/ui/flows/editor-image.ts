// The editor view as one image: the panel background, the GPU layer's
// temperature map and mesh beneath, the 2D canvas on top, at the 2D canvas'
// own pixel size: what the user sees on screen.
import { cssVar } from '../../common/css-var';

/** The GPU layer as far as a capture needs it: a way to draw its last frame again. */
interface RenderableLayer {
  app?: { render?: () => void; canvas?: unknown } | null;
}

function gpuCanvasOf(layer: unknown, main: HTMLCanvasElement): HTMLCanvasElement | null {
  const app = (layer as RenderableLayer | null)?.app;
  const own = app?.canvas;
  if (own instanceof HTMLCanvasElement) return own;
  const found = main.parentElement?.querySelector('canvas.gpu-mesh-layer');
  return found instanceof HTMLCanvasElement ? found : null;
}

export function composeEditorImage(main: HTMLCanvasElement, gpuLayer: unknown): HTMLCanvasElement {
  const image = document.createElement('canvas');
  image.width = main.width;
  image.height = main.height;
  const ctx = image.getContext('2d');
  if (!ctx) return main;
  ctx.fillStyle = cssVar('--bg-panel') || '#1a1a2e';
  ctx.fillRect(0, 0, image.width, image.height);
  const gpu = gpuCanvasOf(gpuLayer, main);
  if (gpu && gpu.width > 0 && gpu.height > 0) {
    // A WebGL drawing buffer is only readable in the task that drew it: draw
    // the layer's last frame again right before copying it.
    try {
      (gpuLayer as RenderableLayer | null)?.app?.render?.();
    } catch (error) {
      console.warn('GPU layer could not be drawn for the image:', error);
    }
    ctx.drawImage(gpu, 0, 0);
  }
  ctx.drawImage(main, 0, 0);
  return image;
}
