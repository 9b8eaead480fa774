/**
 * The tool strip on the left of the canvas: the drawing tools and Boolean
 * region actions in geometry mode, the sheet tools in sheet mode, and the
 * toggle that shows or hides the labels.
 */
import { runBooleanAction, runUnmerge, type BooleanAction, type BooleanActionHost } from './boolean-actions';
import { makeElement, makeSpan } from '../common/elements';
import { sharedPanelState, storePanelState, type PanelState } from './panel-state';
import { LANGUAGE_CHANGE_EVENT, translate } from '../common/translate';

export interface StripEntry {
  id: string;
  icon: string;
  /** Translation key. */
  label: string;
  shortcut?: string;
  action?: BooleanAction | 'unmerge';
  /** Translation key. */
  tip: string;
}

const SEPARATOR_PREFIX = '__sep';

function entry(id: string, icon: string, shortcut?: string, action?: StripEntry['action']): StripEntry {
  const made: StripEntry = { id, icon, label: `tool.${id}`, tip: `tool.${id}.tip` };
  if (shortcut) made.shortcut = shortcut;
  if (action) made.action = action;
  return made;
}

const separator = (n: number): StripEntry => ({ id: `${SEPARATOR_PREFIX}${n}`, icon: '', label: '', tip: '' });

export const geometryToolDefinitions: readonly StripEntry[] = [
  entry('select', '↖', 'V'),
  entry('polygon', '⬠', 'P'),
  entry('rectangle', '▭', 'R'),
  separator(1),
  entry('union', '⊕', undefined, 'union'),
  entry('subtract', '⊖', undefined, 'subtract'),
  entry('split', '✂', undefined, 'split'),
  entry('unmerge', '↻', undefined, 'unmerge'),
];

export const sheetToolDefinitions: readonly StripEntry[] = [
  entry('select', '↖', 'V'),
  entry('viewport', '🔲', 'W'),
  entry('text', 'T', 'T'),
  separator(1),
  entry('dimension', '↔'),
  entry('arrow', '→'),
  entry('table', '▦'),
  entry('legend', '▤'),
];

/** The editor's tool manager as far as the strip uses it. */
export interface ToolManagerView {
  readonly active: { readonly name: string };
  setTool(id: string): void;
  onChange(callback: () => void): void;
}

/** What the strip needs of the editor. */
export interface ToolStripEditor extends BooleanActionHost {
  readonly toolManager?: ToolManagerView | null;
}

/** The sheet canvas's tools as far as the strip uses them. */
export interface SheetToolSeam {
  readonly activeTool: string;
  setSheetTool(id: string): void;
  onToolChange(callback: () => void): void;
}

export interface ToolStrip {
  /** The buttons of the current mode. */
  readonly toolButtons: HTMLButtonElement[];
  setSheetMode(on: boolean): void;
}

/** The tip, with the shortcut letter in parentheses; the label when the tip is empty. */
export function tooltipText(item: StripEntry): string {
  const tip = translate(item.tip);
  if (item.shortcut) return `${tip} (${item.shortcut})`;
  return tip || translate(item.label);
}

function makeStripButton(item: StripEntry): HTMLButtonElement {
  const button = makeElement('button', { type: 'button', class: 'tool-strip-btn', 'data-tool': item.id }, [
    makeSpan('tool-icon', item.icon),
    makeSpan('tool-label', translate(item.label)),
  ]);
  const tooltip = tooltipText(item);
  button.title = tooltip;
  button.dataset['tooltip'] = tooltip;
  return button;
}

function markActive(buttons: readonly HTMLButtonElement[], id: string | null): void {
  for (const button of buttons) button.classList.toggle('active', button.dataset['tool'] === id);
}

export function buildToolStrip(
  strip: HTMLElement,
  editor: ToolStripEditor,
  sheetTools: SheetToolSeam | null = null,
  state: PanelState = sharedPanelState(),
): ToolStrip {
  let sheetMode = false;
  const buttons: HTMLButtonElement[] = [];
  const toggle = makeElement('button', { type: 'button', id: 'left-panel-toggle', class: 'panel-toggle' });

  const showToggle = (): void => {
    toggle.textContent = state.leftExpanded ? '«' : '»';
    toggle.title = translate('toolbar.toggleStrip');
  };

  const highlightGeometryTool = (): void => {
    if (!sheetMode) markActive(buttons, editor.toolManager?.active.name ?? null);
  };

  const geometryClick = (item: StripEntry): void => {
    if (item.action === 'unmerge') runUnmerge(editor);
    else if (item.action) runBooleanAction(editor, item.action);
    else editor.toolManager?.setTool(item.id);
  };

  const sheetClick = (item: StripEntry, button: HTMLButtonElement): void => {
    sheetTools?.setSheetTool(item.id);
    markActive(buttons, button.dataset['tool'] ?? null);
  };

  const build = (): void => {
    for (const old of strip.querySelectorAll(':scope > .tool-strip-btn, :scope > .strip-separator')) old.remove();
    buttons.length = 0;
    // Without the sheet tools' module the sheet mode shows no buttons at all
    // rather than buttons that do nothing.
    const list = sheetMode ? (sheetTools ? sheetToolDefinitions : []) : geometryToolDefinitions;
    for (const item of list) {
      if (item.id.startsWith(SEPARATOR_PREFIX)) {
        toggle.before(makeElement('div', { class: 'strip-separator' }));
        continue;
      }
      const button = makeStripButton(item);
      button.addEventListener('click', () => (sheetMode ? sheetClick(item, button) : geometryClick(item)));
      toggle.before(button);
      buttons.push(button);
    }
    if (sheetMode) markActive(buttons, sheetTools?.activeTool ?? null);
    else highlightGeometryTool();
  };

  strip.append(toggle);
  strip.classList.toggle('expanded', state.leftExpanded);
  showToggle();
  toggle.addEventListener('click', () => {
    state.leftExpanded = !strip.classList.contains('expanded');
    strip.classList.toggle('expanded', state.leftExpanded);
    showToggle();
    storePanelState(state);
  });

  editor.toolManager?.onChange(highlightGeometryTool);
  let followingSheetTools = false;
  const setSheetMode = (on: boolean): void => {
    sheetMode = on;
    if (on && sheetTools) {
      sheetTools.setSheetTool('select');
      // The canvas keeps its callbacks for good: register once.
      if (!followingSheetTools) {
        followingSheetTools = true;
        sheetTools.onToolChange(() => {
          if (sheetMode) markActive(buttons, sheetTools.activeTool);
        });
      }
    }
    build();
  };

  build();
  // Labels and tooltips follow a language switch at once, in either mode.
  document.addEventListener(LANGUAGE_CHANGE_EVENT, () => {
    build();
    showToggle();
  });
  return { toolButtons: buttons, setSheetMode };
}
