// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { Editor } from '../../model/editor';
import { createDefaultProject } from '../../model/project';
import { setLanguage } from '../../common/translate';
import {
  GeometrySettingsPanel,
  SHOW_DIMENSIONS_STORAGE_KEY,
  UNITS_DISPLAY_STORAGE_KEY,
} from './geometry-settings-panel';

function setUp() {
  const editor = new Editor();
  const container = document.createElement('div');
  document.body.replaceChildren(container);
  new GeometrySettingsPanel(container, editor);
  const field = (id: string) => container.querySelector<HTMLInputElement>(`#${id}`)!;
  return { editor, container, field };
}

function commit(input: HTMLInputElement, text: string): void {
  input.value = text;
  input.dispatchEvent(new Event('change'));
}

beforeEach(() => {
  setLanguage('en');
  localStorage.clear();
});

describe('GeometrySettingsPanel', () => {
  it.each(['0', '-2', 'abc', ''])('ignores the grid size %o and shows the kept value', (text) => {
    const { editor, field } = setUp();
    commit(field('geo-grid-size'), text);
    expect(editor.project.grid.size).toBe(5);
    expect(field('geo-grid-size').value).toBe('5');
    expect(editor.undoRedo.undoStack).toHaveLength(0);
  });

  it('stores a positive grid size and snap tolerance as undo steps', () => {
    const { editor, field } = setUp();
    commit(field('geo-grid-size'), '2.5');
    commit(field('geo-snap-tol'), '0.5');
    expect(editor.project.grid).toMatchObject({ size: 2.5, snapTolerance: 0.5 });
    editor.undo();
    expect(field('geo-snap-tol').value).toBe('1');
  });

  it('shows the values of a replaced project after the notification', () => {
    const { editor, field } = setUp();
    const opened = createDefaultProject();
    opened.grid.size = 10;
    editor.replaceProject(opened);
    editor.notifyChange();
    expect(field('geo-grid-size').value).toBe('10');
  });

  it('remembers the dimension toggle and the unit, and follows the D key', () => {
    const { editor, field } = setUp();
    const toggle = field('geo-show-dims');
    toggle.click();
    expect(editor.showDimensions).toBe(true);
    expect(localStorage.getItem(SHOW_DIMENSIONS_STORAGE_KEY)).toBe('true');
    editor.showDimensions = false;
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'd' }));
    expect(toggle.textContent).toBe('OFF');
    commit(field('geo-units'), 'm');
    expect(localStorage.getItem(UNITS_DISPLAY_STORAGE_KEY)).toBe('m');

    const again = setUp();
    expect(again.editor).toMatchObject({ unitsDisplay: 'm', showDimensions: true });
    setLanguage('pl');
    expect(again.field('geo-show-dims').textContent).toBe('WŁ');
    expect(again.container.querySelector('.prop-label')?.textContent).toBe('Rozmiar siatki (mm)');
  });
});
