/**
 * The polygon tool: a vertex per left click; a click on the first vertex
 * (from the third on) or Enter closes the polygon into a new region.
 */
import type { Editor } from '../../model/editor';
import type { CanvasTool, ToolContext } from '../../model/editor-seams';
import type { Point } from '../../model/project';
import { drawPreview } from '../../render/preview-path';
import { renderToolLabel } from './tool-label';
import { formatLength, toDisplayUnit } from '../length-units';

/** A click closer than this to the first vertex closes the polygon, pixels. */
const CLOSE_PX = 5;
/** Segments shorter than this (mm) get no length label. */
const MIN_LABELLED = 0.1;

export function pointerOf(context: ToolContext): Point {
  const p = context.snappedPos ?? context.worldPos;
  return { x: p.x, y: p.y };
}

export class PolygonTool implements CanvasTool {
  readonly name = 'polygon';
  vertices: Point[] = [];
  currentPos: Point = { x: 0, y: 0 };

  constructor(private readonly editor: Editor) {}

  onMouseDown(context: ToolContext, button: number): void {
    if (button !== 0) return;
    const p = pointerOf(context);
    const first = this.vertices[0];
    if (first && this.vertices.length >= 3) {
      const closeMm = CLOSE_PX / this.editor.viewport.zoom;
      if (Math.hypot(p.x - first.x, p.y - first.y) < closeMm) {
        this.finish();
        return;
      }
    }
    this.vertices.push(p);
    this.currentPos = p;
  }

  onMouseMove(context: ToolContext): void {
    this.currentPos = pointerOf(context);
  }

  onMouseUp(): void {}

  onKeyDown(key: string): void {
    if (key === 'Enter' && this.vertices.length >= 3) this.finish();
    else if (key === 'Escape') this.reset();
    else if (key === 'Backspace' && this.vertices.length > 0) this.vertices.pop();
  }

  private finish(): void {
    const vertices = this.vertices;
    this.vertices = [];
    if (vertices.length >= 3) this.editor.addRegion(vertices);
  }

  getLastVertex(): Point | null {
    return this.vertices[this.vertices.length - 1] ?? null;
  }

  reset(): void {
    this.vertices = [];
  }

  render(ctx: CanvasRenderingContext2D): void {
    const last = this.vertices[this.vertices.length - 1];
    if (!last) return;
    const viewport = this.editor.viewport;
    drawPreview(ctx, viewport, [...this.vertices, this.currentPos], false);
    const length = Math.hypot(this.currentPos.x - last.x, this.currentPos.y - last.y);
    if (length <= MIN_LABELLED) return;
    const a = viewport.worldToScreen(last.x, last.y);
    const b = viewport.worldToScreen(this.currentPos.x, this.currentPos.y);
    const unit = toDisplayUnit(this.editor.unitsDisplay);
    const text = `${formatLength(length, unit)} ${unit}`;
    renderToolLabel(ctx, text, { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });
  }
}
