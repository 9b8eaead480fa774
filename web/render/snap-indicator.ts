/**
 * The snap marker: an orange cross on the snapped point with a mark of its
 * kind (a square on a midpoint, a right angle on a perpendicular foot, a
 * circle otherwise).
 */
import type { ModelCamera, SnapResult } from '../model/editor-seams';

const COLOR = '#FFAA00';

export class SnapIndicatorRenderer {
  render(ctx: CanvasRenderingContext2D, camera: ModelCamera, snap: SnapResult | null): void {
    if (!snap) return;
    const { x, y } = camera.worldToScreen(snap.point.x, snap.point.y);
    ctx.strokeStyle = COLOR;
    ctx.fillStyle = COLOR;
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(x - 10, y);
    ctx.lineTo(x + 10, y);
    ctx.moveTo(x, y - 10);
    ctx.lineTo(x, y + 10);
    ctx.stroke();
    if (snap.type === 'midpoint') {
      ctx.fillRect(x - 4, y - 4, 8, 8);
    } else if (snap.type === 'perpendicular') {
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      ctx.moveTo(x + 7, y);
      ctx.lineTo(x + 7, y - 7);
      ctx.lineTo(x, y - 7);
      ctx.stroke();
    } else {
      ctx.beginPath();
      ctx.arc(x, y, 5, 0, Math.PI * 2);
      ctx.stroke();
    }
  }
}
