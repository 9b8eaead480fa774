/** The probe's temperature beside the pointer on the results tab. */
import type { Point } from '../model/project';
import { cssVar } from '../common/css-var';
import { labelDecimals } from './temperature-legend';
import { textOnDarkBox } from './overlay-text';

/** "21.35 °C" at the given number of decimals. */
export function probeText(temperature: number, decimals: number | undefined): string {
  return `${temperature.toFixed(labelDecimals(decimals))} °C`;
}

/** Draws the text 14 px right of and 14 px above the pointer's screen position. */
export function drawProbeTooltip(ctx: CanvasRenderingContext2D, pointer: Point, text: string): void {
  const ax = pointer.x + 14;
  const ay = pointer.y - 14;
  ctx.font = '11px monospace';
  const width = ctx.measureText(text).width;
  ctx.fillStyle = 'rgba(15, 15, 26, 0.9)';
  ctx.fillRect(ax - 3, ay - 10, width + 6, 16);
  ctx.strokeStyle = cssVar('--accent') || '#4488ff';
  ctx.lineWidth = 1;
  ctx.strokeRect(ax - 3, ay - 10, width + 6, 16);
  ctx.fillStyle = textOnDarkBox();
  ctx.textAlign = 'left';
  ctx.textBaseline = 'middle';
  ctx.fillText(text, ax, ay - 2);
}
