// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { Editor } from '../../model/editor';
import { LayersPanel } from './layers-panel';

describe('LayersPanel', () => {
  it('keeps a material list that a keyboard user is choosing from: focus and type-ahead stay', () => {
    document.body.replaceChildren();
    const container = document.createElement('div');
    document.body.append(container);
    const editor = new Editor();
    new LayersPanel(container, editor);
    const layerId = editor.project.layers[0]!.id;
    const select = container.querySelector<HTMLSelectElement>('.layer-material-select')!;
    select.focus();
    const next = [...select.options].find((o) => o.value !== select.value)!.value;
    select.value = next;
    select.dispatchEvent(new Event('change'));

    expect(editor.project.layers.find((l) => l.id === layerId)!.materialId).toBe(next);
    expect(container.querySelector('.layer-material-select')).toBe(select);
    expect(document.activeElement).toBe(select);
    // One undo step, and undo shows the earlier material again in a rebuilt list.
    editor.undo();
    expect(container.querySelector<HTMLSelectElement>('.layer-material-select')!.value).not.toBe(next);
  });
});
