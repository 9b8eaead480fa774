/**
 * The picture of the frame's model layers, kept while what they are drawn
 * from stays the same: the inputs are immutable values (project, results,
 * preview mesh) and plain numbers (switches, sizes), so comparing them one by
 * one tells whether the last picture still holds. A pan by whole pixels with
 * nothing else changed moves the kept picture and draws only the strips it
 * uncovers: the model drawn at positions one whole pixel apart is the same
 * picture moved by that pixel.
 */

export type SceneKey = readonly unknown[];

export function sameKey(a: SceneKey | null, b: SceneKey): boolean {
  if (!a || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!Object.is(a[i], b[i])) return false;
  return true;
}

/** Where the camera looks: the model point at the centre and the pixels per millimetre. */
export interface SceneCamera {
  offsetX: number;
  offsetY: number;
  zoom: number;
}

export interface Strip {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Below this a pixel offset counts as whole. */
const WHOLE_PIXEL = 1e-6;

/** The whole-pixel screen shift from one camera to another of the same zoom, or null. */
export function wholePixelShift(from: SceneCamera, to: SceneCamera): { dx: number; dy: number } | null {
  if (from.zoom !== to.zoom) return null;
  const dx = (from.offsetX - to.offsetX) * to.zoom;
  const dy = (to.offsetY - from.offsetY) * to.zoom;
  const rx = Math.round(dx);
  const ry = Math.round(dy);
  if (Math.abs(dx - rx) > WHOLE_PIXEL || Math.abs(dy - ry) > WHOLE_PIXEL) return null;
  return { dx: rx, dy: ry };
}

/** The parts of a width × height picture that a shift by (dx, dy) leaves uncovered. */
export function uncoveredStrips(dx: number, dy: number, width: number, height: number): Strip[] {
  const strips: Strip[] = [];
  if (dx > 0) strips.push({ x: 0, y: 0, width: dx, height });
  if (dx < 0) strips.push({ x: width + dx, y: 0, width: -dx, height });
  if (dy > 0) strips.push({ x: 0, y: 0, width, height: dy });
  if (dy < 0) strips.push({ x: 0, y: height + dy, width, height: -dy });
  return strips;
}

/**
 * The uncovered strips without overlap: a strip drawn over another would
 * blend its translucent pixels twice. The row strip leaves out the columns
 * of the column strip.
 */
export function disjointStrips(dx: number, dy: number, width: number, height: number): Strip[] {
  const strips = uncoveredStrips(dx, dy, width, height);
  const column = strips.find((s) => s.height === height && s.width < width);
  return strips.map((s) => {
    if (s === column || !column) return s;
    const x = column.x === 0 ? column.width : 0;
    return { x, y: s.y, width: s.width - column.width, height: s.height };
  });
}

interface Layer {
  canvas: HTMLCanvasElement;
  ctx: CanvasRenderingContext2D;
}

function makeLayer(): Layer | null {
  if (typeof document === 'undefined') return null;
  const canvas = document.createElement('canvas');
  const ctx = canvas.getContext('2d');
  return ctx ? { canvas, ctx } : null;
}

/** Two off-screen canvases: the picture shown, and the one a shifted picture is put together in. */
export class SceneCache {
  private front: Layer | null = null;
  private back: Layer | null = null;
  private key: SceneKey | null = null;
  private camera: SceneCamera | null = null;

  /**
   * The picture for the key and camera, drawn by `draw` where the last one
   * does not hold; null without a canvas to keep it in. The key must hold
   * everything the picture depends on except the camera's offsets.
   */
  picture(
    key: SceneKey,
    camera: SceneCamera,
    width: number,
    height: number,
    draw: (ctx: CanvasRenderingContext2D) => void,
  ): HTMLCanvasElement | null {
    this.front ??= makeLayer();
    if (!this.front) return null;
    const front = this.front;
    const same = sameKey(this.key, key) && this.camera !== null;
    const last = this.camera;
    this.key = key;
    this.camera = { offsetX: camera.offsetX, offsetY: camera.offsetY, zoom: camera.zoom };
    if (same && last && last.offsetX === camera.offsetX && last.offsetY === camera.offsetY) return front.canvas;

    const shift = same && last ? wholePixelShift(last, camera) : null;
    if (shift && Math.abs(shift.dx) < width && Math.abs(shift.dy) < height) {
      this.back ??= makeLayer();
      const back = this.back;
      if (back) {
        fit(back.canvas, width, height);
        back.ctx.setTransform(1, 0, 0, 1, 0, 0);
        back.ctx.clearRect(0, 0, width, height);
        back.ctx.drawImage(front.canvas, shift.dx, shift.dy);
        for (const strip of disjointStrips(shift.dx, shift.dy, width, height)) {
          back.ctx.save();
          back.ctx.beginPath();
          back.ctx.rect(strip.x, strip.y, strip.width, strip.height);
          back.ctx.clip();
          back.ctx.clearRect(strip.x, strip.y, strip.width, strip.height);
          draw(back.ctx);
          back.ctx.restore();
        }
        this.back = front;
        this.front = back;
        return back.canvas;
      }
    }
    fit(front.canvas, width, height);
    front.ctx.setTransform(1, 0, 0, 1, 0, 0);
    front.ctx.clearRect(0, 0, width, height);
    draw(front.ctx);
    return front.canvas;
  }

  /** Forgets the picture, so the next frame draws afresh. */
  invalidate(): void {
    this.key = null;
    this.camera = null;
  }
}

function fit(canvas: HTMLCanvasElement, width: number, height: number): void {
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
}
