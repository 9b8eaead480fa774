/**
 * The rectangle tool: press, drag and release for a rectangle spanned by the
 * two points; or press, release and type its width and height into the
 * entry that opens at the press, for one extending right and up from it.
 */
import type { Editor } from '../../model/editor';
import type { CanvasTool, ToolContext } from '../../model/editor-seams';
import type { Point } from '../../model/project';
import { canvasOrigin } from './canvas-origin';
import { DimensionInput } from './dimension-input';
import { pointerOf } from './polygon-tool';
import { drawPreview } from '../../render/preview-path';
import { renderToolLabel } from './tool-label';
import { formatLength, toDisplayUnit } from '../length-units';

/** A drag must exceed this in both directions (mm) to make a rectangle. */
const MIN_DRAG = 0.1;

export interface Size {
  w: number;
  h: number;
}

export class RectangleTool implements CanvasTool {
  readonly name = 'rectangle';
  startPos: Point | null = null;
  currentPos: Point = { x: 0, y: 0 };
  entry: DimensionInput | null = null;
  inputSize: Size | null = null;

  constructor(private readonly editor: Editor) {}

  onMouseDown(context: ToolContext, button: number): void {
    if (button !== 0) return;
    const p = pointerOf(context);
    this.startPos = p;
    this.currentPos = p;
    this.inputSize = null;
    this.closeEntry();
    this.entry = new DimensionInput(context.screenPos.x, context.screenPos.y, canvasOrigin(this.editor), {
      onChange: (w, h) => {
        this.inputSize = { w, h };
      },
      onConfirm: (w, h) => this.addTyped(w, h),
      onCancel: () => {
        this.closeEntry();
        this.inputSize = null;
        this.reset();
      },
    });
  }

  onMouseMove(context: ToolContext): void {
    this.currentPos = pointerOf(context);
  }

  onMouseUp(): void {
    const start = this.startPos;
    if (!start) return;
    if (!this.entry?.isOpen) {
      this.startPos = null;
      return;
    }
    const end = this.currentPos;
    if (Math.abs(end.x - start.x) > MIN_DRAG && Math.abs(end.y - start.y) > MIN_DRAG) {
      this.closeEntry();
      this.startPos = null;
      const minX = Math.min(start.x, end.x);
      const maxX = Math.max(start.x, end.x);
      const minY = Math.min(start.y, end.y);
      const maxY = Math.max(start.y, end.y);
      this.editor.addRegion([
        { x: minX, y: minY },
        { x: maxX, y: minY },
        { x: maxX, y: maxY },
        { x: minX, y: maxY },
      ]);
    }
  }

  private addTyped(w: number, h: number): void {
    const start = this.startPos;
    if (!start) return;
    this.editor.addRegion([
      { x: start.x, y: start.y },
      { x: start.x + w, y: start.y },
      { x: start.x + w, y: start.y + h },
      { x: start.x, y: start.y + h },
    ]);
    this.closeEntry();
    this.startPos = null;
    this.inputSize = null;
  }

  onKeyDown(key: string): void {
    if (key !== 'Escape') return;
    this.closeEntry();
    this.inputSize = null;
    this.reset();
  }

  getLastVertex(): Point | null {
    return this.startPos;
  }

  reset(): void {
    this.closeEntry();
    this.startPos = null;
    this.inputSize = null;
  }

  private closeEntry(): void {
    this.entry?.close();
    this.entry = null;
  }

  render(ctx: CanvasRenderingContext2D): void {
    const start = this.startPos;
    if (!start) return;
    const end = this.inputSize ? { x: start.x + this.inputSize.w, y: start.y + this.inputSize.h } : this.currentPos;
    const corners = [
      { x: start.x, y: start.y },
      { x: end.x, y: start.y },
      { x: end.x, y: end.y },
      { x: start.x, y: end.y },
    ];
    const viewport = this.editor.viewport;
    drawPreview(ctx, viewport, corners, true);
    const w = Math.abs(end.x - start.x);
    const h = Math.abs(end.y - start.y);
    const centre = viewport.worldToScreen((start.x + end.x) / 2, (start.y + end.y) / 2);
    const unit = toDisplayUnit(this.editor.unitsDisplay);
    renderToolLabel(ctx, `${formatLength(w, unit)} x ${formatLength(h, unit)} ${unit}`, centre);
  }
}
