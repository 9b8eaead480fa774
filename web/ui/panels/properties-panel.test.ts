// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { Editor } from '../../model/editor';
import { createDefaultProject } from '../../model/project';
import { rect } from '../../model/test-shapes';
import { UNITS_DISPLAY_EVENT } from '../length-units';
import { setLanguage } from '../../common/translate';
import { defaultConditions, freshProject } from './default-conditions';
import { PropertiesPanel } from './properties-panel';

function setUp() {
  const project = createDefaultProject();
  project.regions = [
    { id: 'r1', name: 'Square', materialId: 'wood', vertices: rect(0, 0, 50, 50), layerId: 'layer-1' },
    { id: 'r2', name: 'Other', materialId: 'wood', vertices: rect(60, 0, 10, 10), layerId: 'layer-1' },
  ];
  const editor = new Editor({ project });
  const container = document.createElement('div');
  document.body.replaceChildren(container);
  new PropertiesPanel(container, editor);
  return { editor, container };
}

beforeEach(() => setLanguage('en'));

describe('PropertiesPanel', () => {
  it('shows the selection count, or the one region with its area and vertices', () => {
    const { editor, container } = setUp();
    expect(container.querySelector('.prop-hint')?.textContent).toBe('No region selected');
    editor.selectRegion('r1');
    editor.addToSelection('r2');
    expect(container.querySelector('.prop-hint')?.textContent).toBe('2 regions selected');
    editor.selectRegion('r1');
    const values = [...container.querySelectorAll('.prop-value')].map((v) => v.textContent);
    expect(values).toEqual(['4', '2500.00 mm²']);
    expect(container.querySelector('.prop-vert-line')?.textContent).toBe('0: (0.0, 0.0)');
    editor.unitsDisplay = 'm';
    document.dispatchEvent(new Event(UNITS_DISPLAY_EVENT));
    expect(container.querySelectorAll('.prop-value')[1]?.textContent).toBe('0.002500 m²');
  });

  it('renames without a notification and moves to a layer with its material in one notified step', () => {
    const { editor, container } = setUp();
    let notified = 0;
    editor.onChange(() => notified++);
    editor.selectRegion('r1');
    const name = container.querySelector<HTMLInputElement>('.prop-name-input')!;
    name.value = 'Stud';
    name.dispatchEvent(new Event('change'));
    expect([editor.project.regions[0]!.name, notified]).toEqual(['Stud', 0]);

    const layer = container.querySelector<HTMLSelectElement>('.prop-layer-select')!;
    layer.value = 'layer-3';
    layer.dispatchEvent(new Event('change'));
    expect(editor.project.regions[0]).toMatchObject({ layerId: 'layer-3', materialId: 'insulation' });
    expect([notified, editor.undoRedo.undoStack.length]).toEqual([1, 2]);
  });
});

describe('PropertiesPanel while typing', () => {
  it('keeps the name being typed through a notification that changed nothing it shows', () => {
    const { editor, container } = setUp();
    editor.selectRegion('r1');
    const name = container.querySelector<HTMLInputElement>('.prop-name-input')!;
    name.value = 'Half typ';
    editor.updateProject((draft) => {
      draft.grid.size = 2;
    });
    editor.notifyChange();
    expect(container.querySelector('.prop-name-input')).toBe(name);
    expect(name.value).toBe('Half typ');
  });
});

describe('defaultConditions', () => {
  it('makes the chosen presets, interior first, and none for Custom or a foreign value', () => {
    let n = 0;
    const made = defaultConditions(
      (key) => ({ 'korvel-defaultIntBC': 'cen-int', 'korvel-defaultExtBC': 'nfrc-ext' })[key] ?? null,
      () => `bc${++n}`,
    );
    expect(made.map((bc) => [bc.id, bc.name, bc.edges.length])).toEqual([
      ['bc1', 'CEN Interior', 0],
      ['bc2', 'NFRC Exterior', 0],
    ]);
    expect(defaultConditions((key) => (key === 'korvel-defaultIntBC' ? '' : 'toString'))).toEqual([]);
  });

  it('are what New Project starts with', () => {
    const fresh = freshProject((key) => (key === 'korvel-defaultExtBC' ? 'cen-ext' : null));
    expect(fresh.boundaryConditions.map((bc) => bc.name)).toEqual(['CEN Exterior']);
    expect(fresh.regions).toEqual([]);
  });
});
