import { describe, expect, it } from 'vitest';
import { Editor } from '../model/editor';
import { createDefaultViewSettings } from '../model/project';
import { loadViewSettings, overlayViewSettings, VIEW_SETTINGS_STORAGE_KEY } from './view-settings-store';

const storageWith = (text: string | null) => ({
  getItem: (key: string) => (key === VIEW_SETTINGS_STORAGE_KEY ? text : null),
});

describe('loadViewSettings', () => {
  it.each([
    ['missing', null, null],
    ['not JSON', '{grid: true', null],
    ['a number', '5', null],
    ['a list', '[{"grid":false}]', null],
    ['null', 'null', null],
    ['flags', '{"results":{"grid":false,"extra":true}}', { results: { grid: false, extra: true } }],
    ['non-flag values', '{"results":{"grid":"no","axes":false},"mesh":7}', { results: { axes: false } }],
  ])('%s gives the expected record', (_name, text, expected) => {
    expect(loadViewSettings(storageWith(text))).toEqual(expected);
  });

  it('treats a storage that refuses access as missing', () => {
    const refusing = {
      getItem: () => {
        throw new Error('denied');
      },
    };
    expect(loadViewSettings(refusing)).toBeNull();
  });
});

describe('stored view settings at start-up', () => {
  it('overlay the project flags as one undo step: stored values win, extra flags are added', () => {
    const editor = new Editor();
    editor.updateProject(overlayViewSettings({ results: { grid: false, extra: true }, nosuchtab: { grid: false } }));
    const flags = editor.project.viewSettings.results as unknown as Record<string, boolean>;
    expect(flags['grid']).toBe(false);
    expect(flags['extra']).toBe(true);
    expect(Object.keys(editor.project.viewSettings)).not.toContain('nosuchtab');
    editor.undo();
    expect(editor.project.viewSettings).toEqual(createDefaultViewSettings());
  });

  it('record nothing when the stored flags equal the project flags', () => {
    const editor = new Editor();
    const changed = editor.updateProject(
      overlayViewSettings({ geometry: { grid: editor.project.viewSettings.geometry.grid } }),
    );
    expect(changed).toBe(false);
  });
});
