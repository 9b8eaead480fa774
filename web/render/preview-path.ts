/** The dashed path of a drawing in progress, with a dot on every point. */
import type { ModelCamera } from '../model/editor-seams';
import type { Point } from '../model/project';
import { cssVar } from '../common/css-var';

export function drawPreview(
  ctx: CanvasRenderingContext2D,
  camera: ModelCamera,
  points: readonly Point[],
  closed: boolean,
): void {
  if (points.length === 0) return;
  const screen = points.map((p) => camera.worldToScreen(p.x, p.y));
  const color = cssVar('--green') || '#00ff88';
  ctx.beginPath();
  screen.forEach((s, k) => (k === 0 ? ctx.moveTo(s.x, s.y) : ctx.lineTo(s.x, s.y)));
  if (closed) ctx.closePath();
  ctx.strokeStyle = color;
  ctx.lineWidth = 1.5;
  ctx.setLineDash([6, 3]);
  ctx.stroke();
  ctx.setLineDash([]);
  ctx.fillStyle = color;
  for (const s of screen) {
    ctx.beginPath();
    ctx.arc(s.x, s.y, 3, 0, Math.PI * 2);
    ctx.fill();
  }
}
