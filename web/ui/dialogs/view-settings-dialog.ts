// The View Settings dialog: one checkbox per display switch and tab. Each
// change is one undo step without notification (the canvas shows it at the
// next frame) and is remembered in local storage for the next start.
import type { Editor } from '../../model/editor';
import { createDefaultViewSettings, tabIds, viewFlagKeys, type TabId, type ViewFlags } from '../../model/project';
import { makeDiv, makeElement, makeInput } from '../../common/elements';
import { translate } from '../../common/translate';
import { VIEW_SETTINGS_STORAGE_KEY } from '../view-settings-store';
import { listenForEscape, makeDialogHeader } from './show-dialog';

/** Stores the per-tab flags; a storage that refuses is ignored, the project keeps them. */
export function saveViewSettings(settings: unknown): void {
  try {
    globalThis.localStorage?.setItem(VIEW_SETTINGS_STORAGE_KEY, JSON.stringify(settings));
  } catch {
    // Remembered in the project only, for this session.
  }
}

function flagOf(editor: Editor, tab: TabId, flag: keyof ViewFlags): boolean {
  const flags = (editor.project.viewSettings as Partial<Record<TabId, Partial<ViewFlags>>>)[tab];
  return flags?.[flag] === true;
}

export function showViewSettingsDialog(editor: Editor): HTMLDivElement {
  const overlay = makeDiv('dialog-overlay');
  const panel = makeDiv('dialog-panel dialog-panel--view-settings');
  panel.setAttribute('role', 'dialog');
  const stopEscape = listenForEscape(() => close());
  function close(): void {
    stopEscape();
    overlay.remove();
  }

  const boxes: { tab: TabId; flag: keyof ViewFlags; box: HTMLInputElement }[] = [];
  const head = makeElement('tr', {}, [makeElement('th')]);
  for (const tab of tabIds) head.append(makeElement('th', {}, [translate(`tab.${tab}`)]));
  const table = makeElement('table', { class: 'vs-table' }, [makeElement('thead', {}, [head])]);
  const body = makeElement('tbody');
  for (const flag of viewFlagKeys) {
    const row = makeElement('tr', {}, [
      makeElement('td', { class: 'vs-row-label' }, [translate(`viewSettings.${flag}`)]),
    ]);
    for (const tab of tabIds) {
      const box = makeInput('checkbox');
      box.checked = flagOf(editor, tab, flag);
      box.dataset['tab'] = tab;
      box.dataset['flag'] = flag;
      box.addEventListener('change', () => {
        const on = box.checked;
        editor.updateProject((draft) => {
          const settings = draft.viewSettings as Partial<Record<TabId, ViewFlags>>;
          settings[tab] ??= { ...createDefaultViewSettings()[tab] };
          settings[tab][flag] = on;
        });
        saveViewSettings(editor.project.viewSettings);
      });
      boxes.push({ tab, flag, box });
      row.append(makeElement('td', { class: 'vs-cell' }, [box]));
    }
    body.append(row);
  }
  table.append(body);

  const reset = makeElement('button', { type: 'button', class: 'vs-reset-btn' }, [
    translate('viewSettings.resetDefaults'),
  ]);
  reset.addEventListener('click', () => {
    const defaults = createDefaultViewSettings();
    editor.updateProject((draft) => {
      draft.viewSettings = defaults;
    });
    saveViewSettings(editor.project.viewSettings);
    for (const { tab, flag, box } of boxes) box.checked = defaults[tab][flag];
  });

  panel.append(makeDialogHeader(translate('viewSettings.title'), close), table, makeDiv('vs-footer', reset));
  overlay.append(panel);
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) close();
  });
  document.body.append(overlay);
  return overlay;
}
