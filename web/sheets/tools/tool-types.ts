// What a sheet tool is given and what it may call on the sheet canvas.
import type { Sheet } from '../../model/sheet-model';
import type { SheetPoint } from '../sheet-geometry';
import type { SheetEditor } from '../sheet-host';

/** One press, move or release as a sheet tool sees it. */
export interface SheetToolContext {
  /** The pointer in sheet mm of the active sheet. */
  sheetPos: SheetPoint;
  /** The snapped point, or `sheetPos` when nothing snapped. */
  snappedPos: SheetPoint;
  /** Canvas pixels. */
  screenPos: SheetPoint;
  shiftKey: boolean;
  didSnap: boolean;
}

export interface SheetToolHandler {
  onMouseDown?(context: SheetToolContext): void;
  onMouseMove?(context: SheetToolContext): void;
  onMouseUp?(context: SheetToolContext): void;
  /** Drawn after the sheet in single view. */
  renderOverlay?(ctx: CanvasRenderingContext2D): void;
  /** The pointer left mid-gesture (the window lost it): end what the press began. */
  cancel?(): void;
}

export interface SheetHit {
  type: 'viewport' | 'annotation';
  id: string;
}

/** The sheet canvas as its tools use it. */
export interface SheetToolCanvas {
  readonly editor: SheetEditor;
  readonly activeSheet: Sheet | null;
  selectedElementId: string | null;
  readonly selectedIds: ReadonlySet<string>;
  addToSelection(id: string): void;
  removeFromSelection(id: string): void;
  toggleSelection(id: string): void;
  isSelected(id: string): boolean;
  hitTest(x: number, y: number): SheetHit | null;
  /** Sheet mm to canvas pixels for the active sheet. */
  sheetToScreen(x: number, y: number): SheetPoint;
  refreshActiveSheet(): void;
  notifyChange(): void;
  /** The page's text prompt; null when cancelled. */
  prompt(message: string, defaultValue: string): string | null;
}
