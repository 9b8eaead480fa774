// When the autosave is written besides the editor's 500 ms timer: when the
// page closes or is hidden, and every few seconds for edits that send no
// change notification (sheets, psi components, solver settings), which the
// timer never hears of.
import type { AutosaveKeeper } from '../io/autosave';
import type { Editor } from '../model/editor';

export const AUTOSAVE_SWEEP_MS = 2000;

export function keepAutosaveCurrent(editor: Editor, keeper: AutosaveKeeper): void {
  const write = (): void => keeper.write(editor.project);
  window.addEventListener('beforeunload', write);
  window.addEventListener('pagehide', write);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') write();
  });
  // The keeper skips a project it has written already, so an idle sweep costs
  // one comparison.
  window.setInterval(write, AUTOSAVE_SWEEP_MS);
}
