/**
 * Touch on the main canvas: one finger pans, two fingers pinch-zoom about
 * their midpoint. Touch never reaches the tools, the snap or the probe.
 */
import type { Viewport } from '../../model/viewport';

interface XY {
  x: number;
  y: number;
}

export class TouchGestures {
  readonly activeTouches = new Map<number, XY>();
  lastPanPos: XY = { x: 0, y: 0 };
  lastPinchDist = 0;

  /** `toCanvas` turns a window point into a canvas point. */
  constructor(
    private readonly viewport: Viewport,
    private readonly toCanvas: (p: XY) => XY,
  ) {}

  private pair(): [XY, XY] | null {
    if (this.activeTouches.size !== 2) return null;
    const [a, b] = [...this.activeTouches.values()];
    return [a!, b!];
  }

  start(changed: ArrayLike<Touch>): void {
    for (const t of Array.from(changed)) this.activeTouches.set(t.identifier, { x: t.clientX, y: t.clientY });
    if (this.activeTouches.size === 1) this.lastPanPos = { ...[...this.activeTouches.values()][0]! };
    const pair = this.pair();
    if (pair) this.lastPinchDist = Math.hypot(pair[1].x - pair[0].x, pair[1].y - pair[0].y);
  }

  move(changed: ArrayLike<Touch>): void {
    const touches = Array.from(changed);
    for (const t of touches) {
      if (this.activeTouches.has(t.identifier)) this.activeTouches.set(t.identifier, { x: t.clientX, y: t.clientY });
    }
    if (this.activeTouches.size === 1) {
      const first = touches.find((t) => this.activeTouches.has(t.identifier));
      if (!first) return;
      this.viewport.pan(first.clientX - this.lastPanPos.x, first.clientY - this.lastPanPos.y);
      this.lastPanPos = { x: first.clientX, y: first.clientY };
      return;
    }
    const pair = this.pair();
    if (!pair) return;
    const d = Math.hypot(pair[1].x - pair[0].x, pair[1].y - pair[0].y);
    if (this.lastPinchDist > 0 && d > 0) {
      const mid = this.toCanvas({ x: (pair[0].x + pair[1].x) / 2, y: (pair[0].y + pair[1].y) / 2 });
      this.viewport.zoomAt(mid.x, mid.y, d / this.lastPinchDist);
    }
    this.lastPinchDist = d;
  }

  end(changed: ArrayLike<Touch>): void {
    for (const t of Array.from(changed)) this.activeTouches.delete(t.identifier);
    if (this.activeTouches.size < 2) this.lastPinchDist = 0;
    if (this.activeTouches.size === 1) this.lastPanPos = { ...[...this.activeTouches.values()][0]! };
  }
}
