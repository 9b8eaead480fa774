/**
 * The picture of the frame's model layers, kept while what they are drawn
 * from stays the same: the inputs are immutable values (project, results,
 * preview mesh) and plain numbers (camera, switches), so comparing them one
 * by one tells whether the last picture still holds. Any difference redraws.
 */

export type SceneKey = readonly unknown[];

export function sameKey(a: SceneKey | null, b: SceneKey): boolean {
  if (!a || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!Object.is(a[i], b[i])) return false;
  return true;
}

/** An off-screen canvas holding the last picture and the key it was drawn for. */
export class SceneCache {
  private canvas: HTMLCanvasElement | null = null;
  private context: CanvasRenderingContext2D | null = null;
  private key: SceneKey | null = null;

  /** The picture for the key, redrawn by `draw` when the key differs; null without a canvas to keep it in. */
  picture(
    key: SceneKey,
    width: number,
    height: number,
    draw: (ctx: CanvasRenderingContext2D) => void,
  ): HTMLCanvasElement | null {
    if (!this.context) {
      if (typeof document === 'undefined') return null;
      this.canvas = document.createElement('canvas');
      this.context = this.canvas.getContext('2d');
      if (!this.context) return null;
    }
    const canvas = this.canvas as HTMLCanvasElement;
    if (!sameKey(this.key, key)) {
      if (canvas.width !== width) canvas.width = width;
      if (canvas.height !== height) canvas.height = height;
      this.context.setTransform(1, 0, 0, 1, 0, 0);
      this.context.clearRect(0, 0, width, height);
      // A drawing that throws leaves the key unset, so the next frame tries again.
      this.key = null;
      draw(this.context);
      this.key = key;
    }
    return canvas;
  }

  /** Forgets the picture, so the next frame draws afresh. */
  invalidate(): void {
    this.key = null;
  }
}
