/**
 * The drawing grid and the two axes through the model origin. Lines closer
 * than 8 px are thinned to the least whole multiple of the grid size that is
 * at least 8 px apart, so a far zoom never draws more than a canvas' width
 * of lines.
 */
import type { GridDrawer, ModelCamera } from '../model/editor-seams';
import { isLightScheme } from './overlay-text';

const MIN_PITCH_PX = 8;

export interface GridPlan {
  /** Model mm between two drawn lines. */
  pitch: number;
  color: string;
  /** Screen x of every vertical line, already on a half pixel. */
  xs: number[];
  /** Screen y of every horizontal line, already on a half pixel. */
  ys: number[];
  /** Screen extent the lines run over. */
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/**
 * Model positions k * pitch covering lo..hi (widened outwards). The lines are
 * counted rather than stepped through: far from the origin (1e20 mm) k passes
 * 2^53, where k + 1 is k, and a step from the first line never reaches the last.
 */
function lineValues(lo: number, hi: number, pitch: number): number[] {
  const first = Math.floor(lo / pitch);
  const count = Math.ceil(hi / pitch) - first + 1;
  const out: number[] = [];
  for (let j = 0; j < count; j++) out.push((first + j) * pitch);
  return out;
}

/**
 * Where the grid lines go. Lines sit on multiples of the drawn pitch, so a
 * thinned grid stays put on the model while the view pans.
 */
export function gridPlan(camera: ModelCamera, size: number, light: boolean): GridPlan | null {
  if (!(size > 0) || !Number.isFinite(size) || !(camera.width > 0) || !(camera.height > 0)) return null;
  const a = camera.screenToWorld(0, 0);
  const b = camera.screenToWorld(camera.width, camera.height);
  const spacing = size * camera.zoom;
  if (!(spacing > 0) || !Number.isFinite(spacing)) return null;
  const thinned = spacing < MIN_PITCH_PX;
  const pitch = thinned ? size * Math.ceil(MIN_PITCH_PX / spacing) : size;
  const color = thinned
    ? light
      ? 'rgba(0,0,0,0.08)'
      : 'rgba(255,255,255,0.06)'
    : light
      ? 'rgba(0,0,0,0.1)'
      : 'rgba(255,255,255,0.08)';
  const xValues = lineValues(Math.min(a.x, b.x), Math.max(a.x, b.x), pitch);
  const yValues = lineValues(Math.min(a.y, b.y), Math.max(a.y, b.y), pitch);
  if (xValues.length === 0 || yValues.length === 0) return null;
  const xs = xValues.map((x) => Math.round(camera.worldToScreen(x, 0).x) + 0.5);
  const ys = yValues.map((y) => Math.round(camera.worldToScreen(0, y).y) + 0.5);
  const yTop = camera.worldToScreen(0, yValues[yValues.length - 1] as number).y;
  const yBottom = camera.worldToScreen(0, yValues[0] as number).y;
  const xLeft = camera.worldToScreen(xValues[0] as number, 0).x;
  const xRight = camera.worldToScreen(xValues[xValues.length - 1] as number, 0).x;
  return { pitch, color, xs, ys, left: xLeft, right: xRight, top: yTop, bottom: yBottom };
}

export class GridRenderer implements GridDrawer {
  /** `axes` is the tab's view flag of that name: the axes go with the grid, and only while it is on. */
  render(ctx: CanvasRenderingContext2D, camera: ModelCamera, gridSize: number, visible: boolean, axes = true): void {
    if (!visible) return;
    const plan = gridPlan(camera, gridSize, isLightScheme());
    if (!plan) return;
    ctx.strokeStyle = plan.color;
    ctx.lineWidth = 1;
    ctx.beginPath();
    for (const x of plan.xs) {
      ctx.moveTo(x, plan.top);
      ctx.lineTo(x, plan.bottom);
    }
    for (const y of plan.ys) {
      ctx.moveTo(plan.left, y);
      ctx.lineTo(plan.right, y);
    }
    ctx.stroke();
    if (!axes) return;

    const origin = camera.worldToScreen(0, 0);
    ctx.beginPath();
    ctx.strokeStyle = 'rgba(255, 80, 80, 0.4)';
    ctx.moveTo(origin.x, 0);
    ctx.lineTo(origin.x, camera.height);
    ctx.stroke();
    ctx.beginPath();
    ctx.strokeStyle = 'rgba(80, 180, 80, 0.4)';
    ctx.moveTo(0, origin.y);
    ctx.lineTo(camera.width, origin.y);
    ctx.stroke();
  }
}
