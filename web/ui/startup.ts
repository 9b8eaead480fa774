/**
 * The page's one start-up routine: it wires every part of the page together
 * in a fixed order, each step relying on everything before it.
 */
import { Editor } from '../model/editor';
import type { TabId } from '../model/project';
import { GpuMeshRenderer } from '../render/gpu-mesh-layer';
import { AutosaveKeeper } from '../io/autosave';
import { keepAutosaveCurrent } from './autosave-on-close';
import { offerRecovery } from './recovery-banner';
import { setupLanguageToggle, type SwitchTab } from './language-toggle';
import { initLanguage } from './translate';
import { initTheme } from './theme';
import { loadViewSettings, overlayViewSettings } from './view-settings-store';

function requireCanvas(id: string): HTMLCanvasElement {
  const element = document.getElementById(id);
  if (!(element instanceof HTMLCanvasElement)) throw new Error(`the page has no canvas "${id}"`);
  return element;
}

/**
 * Stands in for the tab switching of the tab bar until that is wired: it only
 * records the tab in the editor, which is all the language toggle relies on.
 */
function recordActiveTab(editor: Editor): SwitchTab {
  return (tabId) => {
    editor.activeTab = tabId as TabId;
  };
}

/**
 * The end-to-end tests read the editor's state to check what real input did;
 * only the dev server's page offers it, never a build.
 */
function exposeEditorToTests(editor: Editor): void {
  if (import.meta.env.DEV) (globalThis as { __korvelEditor?: Editor }).__korvelEditor = editor;
}

export function startApp(): void {
  // 1-2. Theme and language come first: everything built later reads them.
  initTheme();
  initLanguage();

  // 3. The editor on the main canvas with the default project; its
  // construction sizes the canvas and starts the GPU drawing layer.
  const autosave = new AutosaveKeeper();
  const editor = new Editor({
    canvas: requireCanvas('main-canvas'),
    gpuLayer: new GpuMeshRenderer(),
    autosave: (project) => autosave.write(project),
  });
  exposeEditorToTests(editor);

  // 4. The status line (taken by the steps below that write to it), and the
  // remembered view settings as one undo step without notification.
  const stored = loadViewSettings();
  if (stored) editor.updateProject(overlayViewSettings(stored));

  // Steps wired by the components that own them, in this order:
  // 5. The offer of an autosaved project; the start-up project counts as on
  // file, so an untouched session leaves nothing to offer.
  autosave.markClean(editor.project);
  offerRecovery(editor, autosave);

  // 6. The autosave on page close (and for edits that send no notification).
  keepAutosaveCurrent(editor, autosave);

  //  7. sheet canvas on "sheet-canvas"                (sheet canvas)
  //  8. tool strip on "tool-strip"                    (tool strip)
  //  9. right panel fold and drag                     (panel layout)
  // 10. layers list on "layers-list"                  (layers panel)
  // 11. tab containers in "context-panel"             (panel layout)
  // 12. sheet panel in the sheets container           (sheet panel)
  // 13. tab switching with its before/after actions   (tabs)
  // 14. the tab panels                                (panels)
  // 15. switch to the geometry tab                    (tabs)
  // 16. help dialog on the editor's help request      (dialogs)
  // 17. menu actions                                  (menus)
  const switchTab = recordActiveTab(editor);

  // 18. The EN/PL toggle; it relabels the menu bar and the tab bar now.
  setupLanguageToggle(editor, switchTab);

  // 19. status bar                                    (status bar)
  // 20. sheet canvas resize on window resize          (sheet canvas)
}
