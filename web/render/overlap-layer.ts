/**
 * Region overlaps in red: a translucent fill, 45° hatching inside, a red
 * outline; and the badge that counts the regions under the pointer.
 */
import type { ModelCamera } from '../model/editor-seams';
import type { Overlap } from '../model/overlaps';
import type { Point } from '../model/project';

const HATCH_STEP = 6;

export interface HatchLine {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

/**
 * The 45° hatch lines (x − y constant, 6 px apart, phased on the overlap's
 * own box) over the part of the overlap's screen box that lies on the
 * canvas. Only that part is hatched: after a deep zoom the whole box can be
 * millions of pixels across.
 */
export function hatchLines(
  box: { left: number; top: number; right: number; bottom: number },
  canvas: { width: number; height: number },
): HatchLine[] {
  const left = Math.max(box.left, 0);
  const right = Math.min(box.right, canvas.width);
  const top = Math.max(box.top, 0);
  const bottom = Math.min(box.bottom, canvas.height);
  if (!(left < right && top < bottom)) return [];
  // The lines of the whole box are x − y = box.left − box.top + t with
  // t = −(w + h) + 6k; keep those crossing the visible part. Only the phase's
  // remainder is carried: far out (a box 1e20 px across) the line numbers
  // pass 2^53, where k + 1 is k, and a count from the box's corner never ends.
  const phase = box.left - box.top - (box.right - box.left + box.bottom - box.top);
  const remainder = Number.isFinite(phase) ? phase % HATCH_STEP : 0;
  const lo = left - bottom;
  const hi = right - top;
  const first = Math.ceil((lo - remainder) / HATCH_STEP);
  const count = Math.floor((hi - remainder) / HATCH_STEP) - first + 1;
  const out: HatchLine[] = [];
  for (let k = 0; k < count; k++) {
    const c = remainder + (first + k) * HATCH_STEP;
    out.push({ x1: c + top, y1: top, x2: c + bottom, y2: bottom });
  }
  return out;
}

function tracePolygon(ctx: CanvasRenderingContext2D, screen: readonly Point[]): void {
  ctx.beginPath();
  screen.forEach((s, k) => (k === 0 ? ctx.moveTo(s.x, s.y) : ctx.lineTo(s.x, s.y)));
  ctx.closePath();
}

export function drawOverlaps(ctx: CanvasRenderingContext2D, camera: ModelCamera, overlaps: readonly Overlap[]): void {
  for (const overlap of overlaps) {
    const ring = overlap.overlapPolygon;
    if (!ring || ring.length < 3) continue;
    const screen = ring.map((p) => camera.worldToScreen(p.x, p.y));
    tracePolygon(ctx, screen);
    ctx.fillStyle = 'rgba(255, 50, 50, 0.35)';
    ctx.fill();

    const xs = screen.map((s) => s.x);
    const ys = screen.map((s) => s.y);
    const lines = hatchLines(
      { left: Math.min(...xs), top: Math.min(...ys), right: Math.max(...xs), bottom: Math.max(...ys) },
      camera,
    );
    if (lines.length > 0) {
      ctx.save();
      tracePolygon(ctx, screen);
      ctx.clip();
      ctx.beginPath();
      for (const l of lines) {
        ctx.moveTo(l.x1, l.y1);
        ctx.lineTo(l.x2, l.y2);
      }
      ctx.strokeStyle = 'rgba(255, 50, 50, 0.6)';
      ctx.lineWidth = 1;
      ctx.stroke();
      ctx.restore();
    }

    tracePolygon(ctx, screen);
    ctx.strokeStyle = '#FF3333';
    ctx.lineWidth = 2;
    ctx.stroke();
  }
}

/** "3×" in orange on a dark box, up and to the right of the pointer. */
export function drawOverlapBadge(ctx: CanvasRenderingContext2D, point: Point, count: number): void {
  const text = `${count}×`;
  const ax = point.x + 16;
  const ay = point.y - 16;
  ctx.font = 'bold 11px monospace';
  const width = ctx.measureText(text).width;
  ctx.fillStyle = 'rgba(15, 15, 26, 0.9)';
  ctx.fillRect(ax - 3, ay - 9, width + 6, 16);
  ctx.strokeStyle = '#ffaa00';
  ctx.lineWidth = 1;
  ctx.strokeRect(ax - 3, ay - 9, width + 6, 16);
  ctx.fillStyle = '#ffaa00';
  ctx.textAlign = 'left';
  ctx.textBaseline = 'middle';
  ctx.fillText(text, ax, ay - 1);
}
