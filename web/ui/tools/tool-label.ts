/**
 * The dashed path of a drawing in progress, with a dot on every point, in
 * the theme's green; points in model mm, drawn through the viewport.
 */
import type { Viewport } from '../../model/viewport';
import { cssVar } from '../css-var';

interface XY {
  readonly x: number;
  readonly y: number;
}

export function renderPreview(
  ctx: CanvasRenderingContext2D,
  viewport: Viewport,
  points: readonly XY[],
  closed: boolean,
): void {
  if (points.length === 0) return;
  const screen = points.map((p) => viewport.worldToScreen(p.x, p.y));
  const colour = cssVar('--green') || '#00ff88';
  ctx.save();
  ctx.strokeStyle = colour;
  ctx.fillStyle = colour;
  ctx.lineWidth = 1.5;
  ctx.setLineDash([6, 3]);
  ctx.beginPath();
  screen.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
  if (closed) ctx.closePath();
  ctx.stroke();
  ctx.setLineDash([]);
  for (const p of screen) {
    ctx.beginPath();
    ctx.arc(p.x, p.y, 3, 0, Math.PI * 2);
    ctx.fill();
  }
  ctx.restore();
}

/**
 * An 11 px monospace white label whose left end sits 5 px right of and 5 px
 * above the screen point; a dark outline keeps it readable on the light theme.
 */
export function renderToolLabel(ctx: CanvasRenderingContext2D, text: string, at: XY): void {
  ctx.save();
  ctx.font = '11px monospace';
  ctx.textAlign = 'left';
  ctx.textBaseline = 'alphabetic';
  ctx.lineJoin = 'round';
  ctx.lineWidth = 3;
  ctx.strokeStyle = 'rgba(15, 15, 26, 0.9)';
  ctx.strokeText(text, at.x + 5, at.y - 5);
  ctx.fillStyle = '#FFFFFF';
  ctx.fillText(text, at.x + 5, at.y - 5);
  ctx.restore();
}
