// The size label the drawing tools show beside the shape in progress.

interface XY {
  readonly x: number;
  readonly y: number;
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
  ctx.lineWidth = 2.5;
  ctx.strokeStyle = 'rgba(15, 15, 26, 0.9)';
  ctx.strokeText(text, at.x + 5, at.y - 5);
  ctx.fillStyle = '#FFFFFF';
  ctx.fillText(text, at.x + 5, at.y - 5);
  ctx.restore();
}
