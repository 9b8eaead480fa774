// The sheet canvas's own marks over the sheets: the grid view of all sheets,
// the viewport edit mark and the snap mark.
import { getPaperDimensions, type Sheet } from '../model/sheet-model';
import { Viewport } from '../model/viewport';
import { gridCellOrigin, type GridLayout, type SheetPoint } from './sheet-geometry';
import { accentColor } from './sheet-renderer';

const EDIT_MARK = '✎ Edit viewport content — drag to pan, Esc to exit';
/** The style sheet defines no `--bg`, so the grid view's background is this in every theme. */
const GRID_BACKGROUND = '#0a0a1a';

export function drawEditMark(ctx: CanvasRenderingContext2D, topLeft: SheetPoint, width: number, height: number): void {
  ctx.save();
  ctx.strokeStyle = '#ff6600';
  ctx.lineWidth = 3;
  ctx.setLineDash([6, 4]);
  ctx.strokeRect(topLeft.x, topLeft.y, width, height);
  ctx.restore();
  ctx.font = 'bold 11px sans-serif';
  ctx.fillStyle = '#ff6600';
  ctx.textAlign = 'left';
  ctx.textBaseline = 'bottom';
  ctx.fillText(EDIT_MARK, topLeft.x + 4, topLeft.y - 4);
}

/** A diamond through the points 5 pixels above, right of, below and left of the snapped point. */
export function drawSnapMark(ctx: CanvasRenderingContext2D, p: SheetPoint): void {
  ctx.strokeStyle = '#ff4488';
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  ctx.moveTo(p.x, p.y - 5);
  ctx.lineTo(p.x + 5, p.y);
  ctx.lineTo(p.x, p.y + 5);
  ctx.lineTo(p.x - 5, p.y);
  ctx.closePath();
  ctx.stroke();
}

/**
 * Every sheet in its grid cell, each drawn through a camera that puts the
 * sheet's own coordinates into its cell; sheets off the canvas or under 2
 * pixels are skipped. The active sheet is named and outlined in the accent.
 */
export function drawGridFrame(
  ctx: CanvasRenderingContext2D,
  width: number,
  height: number,
  sheets: readonly Sheet[],
  layout: GridLayout,
  view: Viewport,
  activeId: string | null,
  renderSheet: (sheet: Sheet, camera: Viewport, active: boolean) => void,
): void {
  if (sheets.length === 0) return;
  ctx.clearRect(0, 0, width, height);
  ctx.fillStyle = GRID_BACKGROUND;
  ctx.fillRect(0, 0, width, height);
  const z = view.zoom;
  const camera = new Viewport();
  camera.resize(width, height);
  camera.zoom = z;
  for (const [i, sheet] of sheets.entries()) {
    const cell = gridCellOrigin(i, layout);
    const paper = getPaperDimensions(sheet);
    const a = view.worldToScreen(cell.x, -cell.y);
    const w = paper.width * z;
    const h = paper.height * z;
    if (a.x + w < 0 || a.y + h < 0 || a.x > width || a.y > height || w < 2 || h < 2) continue;
    const active = sheet.id === activeId;
    camera.offsetX = view.offsetX - cell.x;
    camera.offsetY = view.offsetY + cell.y;
    ctx.save();
    ctx.beginPath();
    ctx.rect(a.x - 4, a.y - 4, w + 8, h + 8);
    ctx.clip();
    renderSheet(sheet, camera, active);
    ctx.restore();
    const accent = accentColor();
    ctx.font = `${Math.max(10, Math.round(12 * z))}px -apple-system, sans-serif`;
    ctx.fillStyle = active ? accent : '#888';
    ctx.textAlign = 'left';
    ctx.textBaseline = 'bottom';
    ctx.fillText(sheet.name, a.x, a.y - 4);
    if (active) {
      ctx.strokeStyle = accent;
      ctx.lineWidth = 2;
      ctx.strokeRect(a.x - 2, a.y - 2, w + 4, h + 4);
    }
  }
}
