/**
 * The tab bar: which tab is active lives in the editor; switching shows that
 * tab's container in the right panel, its header and the canvas it uses.
 */
import { tabIds, type TabId } from '../model/project';
import { translate } from '../common/translate';

export type TabContainers = Map<TabId, HTMLDivElement>;

/** One hidden div per tab, in bar order, appended to the context panel. */
export function createTabContainers(contextPanel: HTMLElement): TabContainers {
  const containers: TabContainers = new Map();
  for (const id of tabIds) {
    const div = document.createElement('div');
    div.className = 'tab-container';
    div.dataset['tab'] = id;
    div.hidden = true;
    contextPanel.append(div);
    containers.set(id, div);
  }
  return containers;
}

export interface TabHost {
  activeTab: TabId;
}

export type TabAction = (tabId: string) => void;

export interface Tabs {
  switchTab(tabId: string): void;
}

function isTabId(id: string): id is TabId {
  return (tabIds as readonly string[]).includes(id);
}

export function setupTabs(
  editor: TabHost,
  containers: TabContainers,
  header: HTMLElement,
  layersList: HTMLElement,
  beforeSwitch: TabAction,
  afterSwitch: TabAction,
): Tabs {
  const divider = layersList.parentElement?.querySelector<HTMLElement>(':scope > .panel-divider') ?? null;
  const mainCanvas = document.getElementById('main-canvas');
  const sheetCanvas = document.getElementById('sheet-canvas');

  const switchTab = (id: string): void => {
    // An unknown id would put a value into the editor that every reader of
    // the active tab would have to guard against; the header still shows it.
    if (isTabId(id)) editor.activeTab = id;
    document.querySelectorAll<HTMLElement>('#tab-bar .tab').forEach((tab) => {
      tab.classList.toggle('active', tab.dataset['tab'] === id);
    });
    header.textContent = isTabId(id) ? translate(`tab.${id}`) : id;
    const geometry = id === 'geometry';
    layersList.hidden = !geometry;
    if (divider) divider.hidden = !geometry;
    for (const container of containers.values()) container.hidden = true;
    if (isTabId(id)) {
      const shown = containers.get(id);
      if (shown) shown.hidden = false;
    }
    const sheets = id === 'sheets';
    if (mainCanvas) mainCanvas.hidden = sheets;
    if (sheetCanvas) sheetCanvas.hidden = !sheets;
    afterSwitch(id);
  };

  document.querySelectorAll<HTMLElement>('#tab-bar .tab').forEach((tab) => {
    tab.addEventListener('click', () => {
      const id = tab.dataset['tab'] ?? '';
      beforeSwitch(id);
      switchTab(id);
    });
  });
  return { switchTab };
}
