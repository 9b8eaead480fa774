// Test helpers of the canvas tools: an editor with the real snap engine and
// tool manager on an 800 × 600 camera, and pointer contexts made the way the
// input routing makes them.
import { Editor } from '../../model/editor';
import type { ToolContext } from '../../model/editor-seams';
import { buildToolContext } from '../input/tool-context';
import { SnapEngine } from '../snap';
import { ToolManager } from './tool-manager';

export function toolEditor(): Editor & { toolManager: ToolManager } {
  const editor = new Editor({ snap: new SnapEngine(), createToolManager: (e) => new ToolManager(e) });
  editor.viewport.resize(800, 600);
  return editor as Editor & { toolManager: ToolManager };
}

/** The context of a pointer at model point (x, y), snapped as the routing would. */
export function at(editor: Editor, x: number, y: number, shiftKey = false): ToolContext {
  const screen = editor.viewport.worldToScreen(x, y);
  const origin = { getBoundingClientRect: () => ({ left: 0, top: 0 }) } as unknown as Element;
  return buildToolContext(editor, origin, screen.x, screen.y, shiftKey);
}

export const rect = (x: number, y: number, w: number, h: number) => [
  { x, y },
  { x: x + w, y },
  { x: x + w, y: y + h },
  { x, y: y + h },
];

/** Press, moves and release of the left button through the tool manager. */
export function drag(editor: Editor, points: readonly [number, number][], shiftKey = false): void {
  const tools = editor.toolManager!;
  const [first, ...rest] = points;
  tools.dispatchMouseDown(at(editor, first![0], first![1], shiftKey), 0);
  for (const [x, y] of rest) tools.dispatchMouseMove(at(editor, x, y, shiftKey));
  const last = rest[rest.length - 1] ?? first!;
  tools.dispatchMouseUp(at(editor, last[0], last[1], shiftKey), 0);
}

export function click(editor: Editor, x: number, y: number, shiftKey = false, button = 0): void {
  const tools = editor.toolManager!;
  tools.dispatchMouseDown(at(editor, x, y, shiftKey), button);
  tools.dispatchMouseUp(at(editor, x, y, shiftKey), button);
}
