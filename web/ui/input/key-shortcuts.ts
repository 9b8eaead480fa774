/**
 * The editor's keyboard shortcuts on the main canvas's tabs: undo and redo,
 * copy, paste, duplicate, delete, tool choice, dimensions, help; any other
 * key goes to the active tool. Keys aimed at text entry are left alone.
 */
import type { Editor } from '../../model/editor';
import { isTypingTarget } from '../typing-target';
import { KEY_TABS, UNDO_TABS } from './key-tabs';

export interface KeyState {
  spaceDown: boolean;
}

const isCtrl = (event: KeyboardEvent): boolean => event.ctrlKey || event.metaKey;

/**
 * A command that records a change must not interleave with a drag in
 * progress: the drag's gathered steps become their own undo step first.
 */
function settlePendingMove(editor: Editor): void {
  editor.commitMove();
}

function deleteSelected(editor: Editor): void {
  const ids = [...editor.selection.getSelectedRegionIds()];
  if (ids.length === 0) return;
  settlePendingMove(editor);
  editor.deleteRegions(ids);
}

export function handleKeyDown(editor: Editor, event: KeyboardEvent, state: KeyState): void {
  if (isTypingTarget(event.target)) return;
  const tab = editor.activeTab;
  const key = event.key;
  const lower = key.length === 1 ? key.toLowerCase() : key;
  const ctrl = isCtrl(event);

  if (ctrl && lower === 'z' && UNDO_TABS.has(tab)) {
    event.preventDefault();
    if (event.shiftKey) editor.redo();
    else editor.undo();
    return;
  }
  if (!KEY_TABS.has(tab)) return;

  const tools = editor.toolManager;
  if (key === ' ') {
    state.spaceDown = true;
    event.preventDefault();
    return;
  }
  if (ctrl && (lower === 'c' || lower === 'v' || lower === 'd')) {
    event.preventDefault();
    if (lower !== 'v') editor.copySelection();
    if (lower !== 'c') {
      settlePendingMove(editor);
      editor.pasteClipboard();
    }
    return;
  }
  if (key === 'Escape') {
    tools?.setTool('select');
    return;
  }
  if (key === 'Delete' || key === 'Backspace') {
    const active = tools?.active;
    if (key === 'Backspace' && active?.name === 'polygon' && active.getLastVertex?.()) {
      tools?.dispatchKeyDown(key);
      return;
    }
    deleteSelected(editor);
    return;
  }
  if (key === 'Tab') event.preventDefault();
  else if (!ctrl && lower === 'v') return tools?.setTool('select');
  else if (!ctrl && lower === 'p') return tools?.setTool('polygon');
  else if (!ctrl && lower === 'r') return tools?.setTool('rectangle');
  else if (!ctrl && lower === 'd') {
    editor.showDimensions = !editor.showDimensions;
    return;
  } else if (key === '?') {
    editor.fireHelpRequest();
    return;
  }
  tools?.dispatchKeyDown(key);
}

export function handleKeyUp(event: KeyboardEvent, state: KeyState): void {
  if (event.key === ' ') state.spaceDown = false;
}
