/**
 * Turns a pointer position into the record a tool receives: the model
 * point, the canvas point and the snapped point. The snap looks only at
 * regions the user can see, and never at what the gesture in progress drags.
 */
import type { Editor } from '../../model/editor';
import type { ToolContext } from '../../model/editor-seams';
import { reachableRegions } from '../../model/reachable-regions';

export function canvasPoint(canvas: Element, clientX: number, clientY: number): { x: number; y: number } {
  const rect = canvas.getBoundingClientRect();
  return { x: clientX - rect.left, y: clientY - rect.top };
}

export function buildToolContext(
  editor: Editor,
  canvas: Element,
  clientX: number,
  clientY: number,
  shiftKey: boolean,
): ToolContext {
  const screenPos = canvasPoint(canvas, clientX, clientY);
  const worldPos = editor.viewport.screenToWorld(screenPos.x, screenPos.y);
  editor.mouseWorldPos = worldPos;
  const tool = editor.toolManager?.active;
  const base = tool?.getLastVertex?.() ?? null;
  const snap = editor.snap;
  if (snap) {
    const grid = editor.project.grid;
    snap.gridSize = grid.size;
    snap.snapToGrid = grid.snap;
    snap.tolerance = Number.isFinite(grid.snapTolerance) && grid.snapTolerance > 0 ? grid.snapTolerance : 0;
    const exclusion = tool?.getSnapExclusion?.() ?? null;
    editor.currentSnap = snap.snap(worldPos, reachableRegions(editor.project), editor.viewport.zoom, base, exclusion);
  } else {
    editor.currentSnap = null;
  }
  const snapped = editor.currentSnap?.point;
  return {
    worldPos: { x: worldPos.x, y: worldPos.y },
    screenPos,
    snappedPos: snapped ? { x: snapped.x, y: snapped.y } : null,
    shiftKey,
  };
}
