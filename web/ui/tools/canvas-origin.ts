// Where the main canvas sits in the window, for things placed beside the
// pointer in window coordinates (the size entry, the region menu).
import type { Editor } from '../../model/editor';

export function canvasOrigin(editor: Editor): { left: number; top: number } {
  const canvas = editor.canvas as unknown;
  if (canvas instanceof Element) {
    const rect = canvas.getBoundingClientRect();
    return { left: rect.left, top: rect.top };
  }
  return { left: 0, top: 0 };
}
