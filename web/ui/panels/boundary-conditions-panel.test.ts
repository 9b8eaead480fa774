// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { Editor } from '../../model/editor';
import { createDefaultProject } from '../../model/project';
import { rect } from '../../model/test-shapes';
import { setLanguage } from '../../common/translate';
import { BoundaryConditionsPanel } from './boundary-conditions-panel';

function setUp() {
  const project = createDefaultProject();
  project.regions = [{ id: 'r1', name: 'A', materialId: 'wood', vertices: rect(0, 0, 10, 10), layerId: 'layer-1' }];
  const editor = new Editor({ project });
  const container = document.createElement('div');
  document.body.replaceChildren(container);
  const panel = new BoundaryConditionsPanel(container, editor);
  return { editor, container, panel };
}

const choosePreset = (container: HTMLElement, index: number) => {
  const select = container.querySelector<HTMLSelectElement>('#bc-preset-select')!;
  select.value = String(index);
  select.dispatchEvent(new Event('change'));
};

beforeEach(() => setLanguage('en'));

describe('BoundaryConditionsPanel', () => {
  it('makes a chosen preset the active condition and puts the list back', () => {
    const { editor, container } = setUp();
    choosePreset(container, 1);
    const [bc] = editor.project.boundaryConditions;
    expect(editor.activeBcId).toBe(bc!.id);
    expect(container.querySelector('.bc-active .bc-detail')?.textContent).toBe('h=26 W/m²K, T=-18°C');
    expect(container.querySelector<HTMLSelectElement>('#bc-preset-select')!.value).toBe('');
    expect(container.querySelector('.bc-hint')?.textContent).toMatch(/^Click edges to assign/);
  });

  it('records one undo step for a whole box, and none for a box of edges it already has', () => {
    const { editor, container } = setUp();
    choosePreset(container, 2);
    const before = editor.undoRedo.undoStack.length;
    editor.fireEdgeBox([0, 1, 2, 3].map((edgeIndex) => ({ regionId: 'r1', edgeIndex })));
    expect(editor.project.boundaryConditions[0]!.edges).toHaveLength(4);
    expect(editor.undoRedo.undoStack.length).toBe(before + 1);
    editor.fireEdgeBox([{ regionId: 'r1', edgeIndex: 2 }]);
    expect(editor.undoRedo.undoStack.length).toBe(before + 1);
    editor.undo();
    expect(editor.project.boundaryConditions[0]!.edges).toHaveLength(0);
    expect(container.querySelector('.bc-edges')?.textContent).toBe('0 edge(s) assigned');
  });

  it('records one undo step for one gesture of the colour picker', () => {
    const { editor, container } = setUp();
    choosePreset(container, 0);
    const steps = editor.undoRedo.undoStack.length;
    const picker = container.querySelector<HTMLInputElement>('.bc-color')!;
    expect(picker.value).toBe('#ff4444');
    for (const colour of ['#101010', '#202020', '#303030']) {
      picker.value = colour;
      picker.dispatchEvent(new Event('input'));
      expect(editor.project.boundaryConditions[0]!.color).toBe(colour);
    }
    picker.dispatchEvent(new Event('change'));
    expect(editor.undoRedo.undoStack.length).toBe(steps + 1);
    editor.undo();
    expect(editor.project.boundaryConditions[0]!.color).toBeUndefined();
    editor.redo();
    expect(editor.project.boundaryConditions[0]!.color).toBe('#303030');
  });

  it('ignores edge clicks without an active condition and after its deletion', () => {
    const { editor, container } = setUp();
    choosePreset(container, 4);
    container.querySelector<HTMLElement>('.bc-item')!.click();
    expect(editor.activeBcId).toBeNull();
    editor.fireEdgeClick('r1', 0);
    expect(editor.project.boundaryConditions[0]!.edges).toEqual([]);
    container.querySelector<HTMLElement>('.bc-item')!.click();
    container.querySelector<HTMLElement>('.bc-delete')!.click();
    expect(editor.activeBcId).toBeNull();
    expect(editor.project.boundaryConditions).toEqual([]);
  });

  it('follows a language switch at once', () => {
    const { container } = setUp();
    setLanguage('pl');
    expect(container.querySelector('.panel-title')?.textContent).toBe('Warunki brzegowe');
    expect(container.querySelector('.bc-quick-caption')?.textContent).toBe('Szybka konfiguracja');
    expect(container.querySelector('.boundary-settings .prop-label')?.textContent).toBe('Domyślny WB wewnętrzny');
  });
});
