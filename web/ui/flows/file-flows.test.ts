// @vitest-environment happy-dom
// The desktop road of the file flows, with a stand-in for the host's bridge:
// what the user is told when a write fails, and when the autosave goes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AUTOSAVE_KEY, AutosaveKeeper, writeAutosave } from '../../io/autosave';
import { Editor } from '../../model/editor';
import { rect } from '../../model/test-shapes';
import { DESKTOP_BRIDGE_GLOBAL, type DesktopBridge } from '../../platform/desktop-bridge';
import { exportFile } from './export-file';
import { FileFlows } from './file-flows';

function installBridge(overrides: Partial<DesktopBridge>): DesktopBridge {
  const bridge: DesktopBridge = {
    invoke: () => Promise.reject('no commands here'),
    open: () => Promise.resolve(null),
    save: () => Promise.resolve('/home/user/model.korv.json'),
    readTextFile: () => Promise.reject('unreadable'),
    writeTextFile: () => Promise.resolve(),
    writeFile: () => Promise.resolve(),
    message: () => Promise.resolve(),
    confirm: () => Promise.resolve(true),
    ...overrides,
  };
  (globalThis as Record<string, unknown>)[DESKTOP_BRIDGE_GLOBAL] = bridge;
  return bridge;
}

let alerts: string[];

beforeEach(() => {
  alerts = [];
  vi.stubGlobal('alert', (text?: unknown) => void alerts.push(String(text)));
  vi.stubGlobal('confirm', () => true);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  document.body.innerHTML = '<span id="status-message"></span>';
  localStorage.clear();
});

afterEach(() => {
  delete (globalThis as Record<string, unknown>)[DESKTOP_BRIDGE_GLOBAL];
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

/** An editor with one drawn region whose work is in the autosave. */
function editorWithWork(): { editor: Editor; flows: FileFlows } {
  const editor = new Editor();
  const keeper = new AutosaveKeeper(localStorage);
  keeper.markClean(editor.project);
  editor.addRegion(rect(0, 0, 100, 50));
  keeper.write(editor.project);
  expect(localStorage.getItem(AUTOSAVE_KEY)).not.toBeNull();
  return { editor, flows: new FileFlows(editor, keeper) };
}

describe('Save on the desktop', () => {
  it.each([
    ['the dialog is cancelled', { save: () => Promise.resolve(null) }, []],
    ['the write fails', { writeTextFile: () => Promise.reject('disk full') }, ['Save failed: disk full']],
    ['the dialog fails', { save: () => Promise.reject('no display') }, ['Save failed: no display']],
  ] as const)('keeps the autosave when %s, and says so only for a failure', async (_, overrides, said) => {
    installBridge(overrides);
    const { flows } = editorWithWork();
    await flows.save();
    expect(alerts).toEqual(said);
    expect(localStorage.getItem(AUTOSAVE_KEY)).not.toBeNull();
  });

  it('writes the pretty text and removes the autosave after a successful write', async () => {
    const written: [string, string][] = [];
    installBridge({ writeTextFile: (path, text) => (written.push([path, text]), Promise.resolve()) });
    const { flows } = editorWithWork();
    await flows.save();
    expect(written[0]![0]).toBe('/home/user/model.korv.json');
    expect(written[0]![1]).toMatch(/^\{\n {2}"version"/);
    expect(localStorage.getItem(AUTOSAVE_KEY)).toBeNull();
    expect(alerts).toEqual([]);
  });
});

describe('Open on the desktop', () => {
  it('stays silent on a cancel, says what failed otherwise, and changes nothing either way', async () => {
    const { editor, flows } = editorWithWork();
    const before = editor.project;
    installBridge({ open: () => Promise.resolve(null) });
    await flows.open();
    installBridge({ open: () => Promise.resolve('/x/a.korv.json'), readTextFile: () => Promise.resolve('[]') });
    await flows.open();
    installBridge({
      open: () => Promise.resolve('/x/a.korv.json'),
      readTextFile: () => Promise.reject('permission denied'),
    });
    await flows.open();
    expect(alerts).toEqual([
      'Open failed: Invalid project file: expected a JSON object',
      'Open failed: permission denied',
    ]);
    expect(editor.project).toBe(before);
  });

  it('asks before replacing regions and keeps them when the user declines', async () => {
    const { editor, flows } = editorWithWork();
    const before = editor.project;
    const asked: string[] = [];
    installBridge({
      open: () => Promise.resolve('/x/a.korv.json'),
      readTextFile: () => Promise.resolve('{}'),
    });
    vi.stubGlobal('confirm', (text?: string) => {
      asked.push(String(text));
      return Promise.resolve(false);
    });
    await flows.open();
    expect(asked).toEqual(['Discard current project?']);
    expect(editor.project).toBe(before);
  });
});

describe('exportFile on the desktop', () => {
  it('reports the file written, says nothing on a cancel and says what failed', async () => {
    installBridge({ save: () => Promise.resolve('/out/detail.dxf') });
    expect(await exportFile('0\nEOF\n', 'korvel_export.dxf', 'AutoCAD DXF', ['dxf'], 'application/dxf')).toBe(true);
    expect(document.getElementById('status-message')!.textContent).toBe('Exported to detail.dxf');
    installBridge({ save: () => Promise.resolve(null) });
    expect(await exportFile('x', 'a.dxf', 'AutoCAD DXF', ['dxf'], 'application/dxf')).toBe(false);
    installBridge({ writeTextFile: () => Promise.reject('read-only folder') });
    expect(await exportFile('x', 'a.dxf', 'AutoCAD DXF', ['dxf'], 'application/dxf')).toBe(false);
    expect(alerts).toEqual(['Export failed: read-only folder']);
  });
});

describe('writeAutosave', () => {
  it('is what the keeper writes: the compact form', () => {
    const editor = new Editor();
    writeAutosave(editor.project, localStorage);
    expect(localStorage.getItem(AUTOSAVE_KEY)).not.toContain('\n');
  });
});
