// The sheets' part of the page start-up: the sheet canvas with the project's
// first sheet, the sheet panel, what a tab switch does to them and the
// resize on window resize.
import { SheetPanel } from './panel/sheet-panel';
import { SheetCanvas } from './sheet-canvas';
import type { SheetEditor } from './sheet-host';

export function createSheetCanvas(canvas: HTMLCanvasElement, editor: SheetEditor): SheetCanvas {
  const sheetCanvas = new SheetCanvas(canvas, editor);
  sheetCanvas.activeSheet = editor.project.sheets[0] ?? null;
  // The end-to-end tests read the canvas's state to check what real input
  // did: the dev server's page offers it, a build only to a test driver that
  // asked before start-up (as for the editor).
  if (import.meta.env.DEV || '__korvelTestHooks' in globalThis) {
    (globalThis as { __korvelSheets?: SheetCanvas }).__korvelSheets = sheetCanvas;
  }
  return sheetCanvas;
}

export function createSheetPanel(container: HTMLElement, editor: SheetEditor, canvas: SheetCanvas): SheetPanel {
  return new SheetPanel(container, editor, canvas);
}

/**
 * After every tab switch: on the sheets tab the canvas holds a sheet of the
 * current project and shows itself, and the panel is rebuilt; elsewhere the
 * canvas hides (and its frame loop stops).
 */
export function sheetsTabSwitched(tabId: string, canvas: SheetCanvas, panel: SheetPanel): void {
  if (tabId !== 'sheets') {
    canvas.hide();
    return;
  }
  const sheets = canvas.editor.project.sheets;
  if (!canvas.activeSheet || !sheets.includes(canvas.activeSheet)) canvas.setActiveSheet(sheets[0] ?? null);
  canvas.show();
  panel.refresh();
}

/** The sheet canvas follows the window's size while the sheets tab is shown. */
export function resizeSheetsWithWindow(canvas: SheetCanvas, activeTab: () => string): void {
  window.addEventListener('resize', () => {
    if (activeTab() === 'sheets') canvas.resize();
  });
}
