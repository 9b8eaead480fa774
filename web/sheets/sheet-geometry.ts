// Plain geometry of the sheets: model-to-paper mapping of a viewport, resize
// handles, box-selection tests, the grid view's layout and arrowheads.
import { getPaperDimensions, type Sheet, type SheetViewport } from '../model/sheet-model';

export interface SheetPoint {
  x: number;
  y: number;
}

/** Left, top, width, height. */
export interface SheetRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Where a model point (mm, y up) lands on the paper through a viewport (y down). */
export function modelToSheet(vp: SheetViewport, mx: number, my: number): SheetPoint {
  const cx = vp.x + vp.width / 2;
  const cy = vp.y + vp.height / 2;
  return { x: cx + (mx - vp.modelCenter.x) * vp.modelScale, y: cy - (my - vp.modelCenter.y) * vp.modelScale };
}

export function rectContains(rect: SheetRect, x: number, y: number): boolean {
  return x >= rect.x && x <= rect.x + rect.width && y >= rect.y && y <= rect.y + rect.height;
}

export type HandleName = 'nw' | 'ne' | 'sw' | 'se' | 'n' | 's' | 'w' | 'e';

/** The resize handle under (x, y) within tolerance t: corners first, then edges. */
export function hitTestHandle(x: number, y: number, rect: SheetRect, t: number): HandleName | null {
  const left = rect.x;
  const top = rect.y;
  const right = rect.x + rect.width;
  const bottom = rect.y + rect.height;
  const near = (a: number, b: number): boolean => Math.abs(a - b) < t;
  const corners: [HandleName, number, number][] = [
    ['nw', left, top],
    ['ne', right, top],
    ['sw', left, bottom],
    ['se', right, bottom],
  ];
  for (const [name, cx, cy] of corners) if (near(x, cx) && near(y, cy)) return name;
  const alongX = left + t < x && x < right - t;
  const alongY = top + t < y && y < bottom - t;
  if (near(y, top) && alongX) return 'n';
  if (near(y, bottom) && alongX) return 's';
  if (near(x, left) && alongY) return 'w';
  if (near(x, right) && alongY) return 'e';
  return null;
}

/** The inner rectangle lies within the box, edges included. */
export function rectInside(inner: SheetRect, box: SheetRect): boolean {
  return (
    inner.x >= box.x &&
    inner.y >= box.y &&
    inner.x + inner.width <= box.x + box.width &&
    inner.y + inner.height <= box.y + box.height
  );
}

/** The two rectangles overlap with positive area. */
export function rectsTouch(a: SheetRect, b: SheetRect): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

export function rectFromCorners(a: SheetPoint, b: SheetPoint): SheetRect {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(b.x - a.x), height: Math.abs(b.y - a.y) };
}

export interface GridLayout {
  cols: number;
  rows: number;
  maxPW: number;
  maxPH: number;
  gap: number;
}

export const GRID_GAP_MM = 20;

/** Columns chosen so the grid's shape comes nearest half the canvas's aspect; cells of the largest paper. */
export function gridLayout(
  sheets: readonly Pick<Sheet, 'paperSize' | 'orientation'>[],
  width: number,
  height: number,
): GridLayout {
  const n = sheets.length;
  const aspect = width / Math.max(1, height);
  let cols = 1;
  let best = Infinity;
  for (let c = 1; c <= n; c++) {
    const score = Math.abs(c / Math.ceil(n / c) - 0.5 * aspect);
    if (score < best) {
      best = score;
      cols = c;
    }
  }
  let maxPW = 0;
  let maxPH = 0;
  for (const sheet of sheets) {
    const paper = getPaperDimensions(sheet);
    maxPW = Math.max(maxPW, paper.width);
    maxPH = Math.max(maxPH, paper.height);
  }
  return { cols, rows: n === 0 ? 0 : Math.ceil(n / cols), maxPW, maxPH, gap: GRID_GAP_MM };
}

/** Top-left corner of sheet i's cell in the grid's sheet space. */
export function gridCellOrigin(index: number, layout: GridLayout): SheetPoint {
  const col = index % layout.cols;
  const row = Math.floor(index / layout.cols);
  return { x: col * (layout.maxPW + layout.gap), y: row * (layout.maxPH + layout.gap) };
}

/**
 * The three corners of an arrowhead with its point at the tip, opening back
 * towards "from"; null when the two points are closer than `minDistance`.
 */
export function arrowheadCorners(
  tip: SheetPoint,
  from: SheetPoint,
  size: number,
  minDistance: number,
): [SheetPoint, SheetPoint, SheetPoint] | null {
  const dx = tip.x - from.x;
  const dy = tip.y - from.y;
  const length = Math.hypot(dx, dy);
  if (!(length >= minDistance) || length === 0) return null;
  const ux = dx / length;
  const uy = dy / length;
  const qx = -uy;
  const qy = ux;
  const bx = tip.x - size * ux;
  const by = tip.y - size * uy;
  return [
    { x: tip.x, y: tip.y },
    { x: bx + 0.35 * size * qx, y: by + 0.35 * size * qy },
    { x: bx - 0.35 * size * qx, y: by - 0.35 * size * qy },
  ];
}
