// The Info menu's fixed dialogs: About, Keyboard Shortcuts and Dependencies.
// Their texts are the program's own English in both languages.
import { isDesktop } from '../../platform/desktop-bridge';
import { makeDiv, makeSpan, type Child } from '../../common/elements';
import { showDialog, type OpenDialog } from './show-dialog';

export const APP_VERSION = '1.7.2';

function row(label: string, value: string): HTMLDivElement {
  return makeDiv('about-row', makeSpan('about-row-label', label), makeSpan('about-row-value', value));
}

/** The desktop program announces itself through its bridge (and its user-agent mark when it sets one). */
export function platformText(): string {
  const agent = typeof navigator !== 'undefined' ? navigator.userAgent : '';
  return isDesktop() || /Korvel/i.test(agent) ? 'Korvel desktop (GTK · WebKitGTK)' : 'Browser';
}

export function showAboutDialog(): OpenDialog {
  const hero = makeDiv(
    'about-hero',
    makeDiv('about-icon', '🔥'),
    makeDiv('about-name', 'Korvel'),
    makeDiv('about-subtitle', '2D Heat Transfer Analysis'),
    makeDiv('about-version', `Version ${APP_VERSION}`),
  );
  const section = makeDiv(
    'about-section',
    row('Platform', platformText()),
    row('Engine', 'FEM · Conjugate Gradient · WebGPU'),
  );
  return showDialog('🔥 About Korvel', [hero, section], 'dialog-panel--narrow');
}

/** One key cell entry: a cap, a plain text, or caps joined by "+". */
type KeyCell = readonly (string | { text: string })[];

const cap = (text: string): HTMLSpanElement => makeSpan('kbd', text);

function keyCell(keys: KeyCell): HTMLSpanElement {
  const cell = makeSpan('shortcut-keys');
  keys.forEach((key, i) => {
    if (i > 0 && typeof key === 'string' && typeof keys[i - 1] === 'string') cell.append(' + ');
    if (typeof key === 'string') cell.append(cap(key));
    else cell.append(key.text);
  });
  return cell;
}

/** Sections of the shortcuts dialog: [section, [[keys, description], ...]]. */
export const shortcutSections: ReadonlyArray<readonly [string, ReadonlyArray<readonly [KeyCell, string]>]> = [
  [
    'Tools',
    [
      [['V'], 'Select tool'],
      [['P'], 'Polygon tool'],
      [['R'], 'Rectangle tool'],
      [['Esc'], 'Back to Select'],
    ],
  ],
  [
    'Edit',
    [
      [['Delete'], 'Delete selected'],
      [['Ctrl', 'Z'], 'Undo'],
      [['Ctrl', 'Shift', 'Z'], 'Redo'],
      [['Ctrl', 'C'], 'Copy (sheets)'],
      [['Ctrl', 'V'], 'Paste (sheets)'],
      [['Ctrl', 'D'], 'Duplicate (sheets)'],
    ],
  ],
  [
    'Navigation',
    [
      [['Scroll'], 'Zoom in / out'],
      [['Space', { text: ' + Drag' }], 'Pan canvas'],
      [[{ text: 'Middle-click drag' }], 'Pan canvas'],
      [[{ text: 'Double middle-click' }], 'Zoom to fit'],
      [['Tab'], 'Cycle overlapping regions'],
    ],
  ],
  [
    'Panels',
    [
      [['['], 'Toggle left panel'],
      [[']'], 'Toggle right panel'],
    ],
  ],
  [
    'Sheets',
    [
      [['W'], 'Viewport tool'],
      [['T'], 'Text tool'],
      [['Shift', { text: ' + Click' }], 'Multi-select'],
    ],
  ],
];

export function showShortcutsDialog(): OpenDialog {
  const body: Child[] = [];
  shortcutSections.forEach(([section, rows], i) => {
    body.push(makeDiv(i === 0 ? 'shortcut-section' : 'shortcut-section shortcut-section--spaced', section));
    for (const [keys, description] of rows) {
      body.push(makeDiv('shortcut-row', keyCell(keys), makeSpan('shortcut-row-desc', description)));
    }
  });
  return showDialog('⌨ Keyboard Shortcuts', body, 'dialog-panel--wide');
}

/** What the build uses, with the version and licence of each. */
export const dependencyRows: ReadonlyArray<
  readonly [name: string, description: string, version: string, license: string]
> = [
  ['pixi.js', 'WebGL rendering of the temperature map and mesh', '8.23.0', 'MIT'],
  ['jsPDF', 'PDF export of the sheets', '4.2.1', 'MIT'],
  ['DejaVu Sans', 'Font for the PDF texts outside the base fonts', '2.37', 'Bitstream Vera'],
  ['Immer', 'Immutable state management, undo and redo', '11.2.14', 'MIT'],
  ['polygon-clipping', 'Boolean polygon operations', '0.15.7', 'MIT'],
  ['dxf-writer', 'DXF export (AutoCAD 2007, AC1021)', '1.18.4', 'MIT'],
  ['Korvel LDLT', 'Sparse Cholesky (LDLT) direct solver', APP_VERSION, 'Korvel'],
  ['Korvel Cuthill-McKee', 'Matrix bandwidth reduction', APP_VERSION, 'Korvel'],
  ['Korvel CDT', 'Constrained Delaunay triangulation with Ruppert refinement', APP_VERSION, 'Korvel'],
  ['Korvel DXF reader', 'DXF import', APP_VERSION, 'Korvel'],
  ['Emscripten', 'The engine compiled to WebAssembly', '3.1.6', 'MIT'],
  ['GTK 3 · WebKitGTK 4.1', 'Desktop application framework and web view', '3.24 · 2.50', 'LGPL-2.1'],
  ['Vulkan', 'Native GPU compute (Vulkan compute shaders)', '1.3', 'Apache-2.0'],
  ['nlohmann/json', 'Serialization of the native commands', '3.11.2', 'MIT'],
];

export function showDependenciesDialog(): OpenDialog {
  const rows = dependencyRows.map(([name, description, version, license]) =>
    makeDiv(
      'dep-row',
      makeDiv('', makeDiv('dep-name', name), makeDiv('dep-desc', description)),
      makeSpan('dep-version', version),
      makeSpan('dep-license', license),
    ),
  );
  return showDialog('📦 Dependencies', rows, 'dialog-panel--wide');
}
