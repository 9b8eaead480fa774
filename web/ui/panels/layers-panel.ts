/**
 * The layers list above the tab panels: add, rename, hide, include or
 * exclude, re-material, delete and activate layers. It rebuilds itself from
 * the project on every render; only the layer being renamed survives one.
 */
import type { Editor } from '../../model/editor';
import type { Recipe } from '../../model/immutable';
import { nextLayerId } from '../../model/ids';
import { getAvailableMaterials } from '../../model/material-library';
import type { Layer, Project } from '../../model/project';
import { makeDiv, makeElement, makeSelect, makeSpan } from '../../common/elements';
import { LANGUAGE_CHANGE_EVENT, translate } from '../../common/translate';
import {
  activateLayer,
  addLayer,
  deleteLayer,
  renameLayer,
  setLayerMaterial,
  toggleCalcActive,
  toggleVisibility,
} from './layer-changes';
import { RenderInputs } from './render-inputs';

export class LayersPanel {
  /** The layer whose name is being edited. */
  private editingId: string | null = null;
  private readonly inputs = new RenderInputs();

  constructor(
    private readonly container: HTMLElement,
    private readonly editor: Editor,
  ) {
    editor.onChange(() => this.refresh());
    document.addEventListener(LANGUAGE_CHANGE_EVENT, () => this.render());
    // One listener for the list: the double click's two presses may land on
    // a row that the first press rebuilt.
    container.addEventListener('dblclick', (event) => {
      const name = (event.target as Element | null)?.closest?.('.layer-name');
      const id = name?.closest<HTMLElement>('.layer-row')?.dataset['layerId'];
      if (id) this.startRename(id);
    });
    this.render();
  }

  /** A change every panel must see: recorded, then announced. */
  private changeAndNotify(recipe: Recipe<Project>): void {
    this.editor.updateProject(recipe);
    this.editor.notifyChange();
    this.render();
  }

  /**
   * A change this panel already shows (the list shows its own choice): the
   * row is kept, so a keyboard user typing a material's name keeps the list's
   * focus and its type-ahead instead of losing both to a rebuild.
   */
  private changeInPlace(recipe: Recipe<Project>): void {
    this.editor.updateProject(recipe);
    this.inputs.changed(this.currentInputs());
    this.editor.notifyChange();
  }

  /** A change only this panel and the canvas show at once. */
  private changeQuietly(recipe: Recipe<Project>): void {
    this.editor.updateProject(recipe);
    this.render();
  }

  addLayer(): void {
    this.changeAndNotify(addLayer(nextLayerId()));
  }

  startRename(layerId: string): void {
    this.editingId = layerId;
    this.render();
  }

  private currentInputs(): unknown[] {
    const p = this.editor.project;
    return [p.layers, p.activeLayerId, p.materials, this.editingId];
  }

  /** Rebuilds when the layers, the active layer or the materials changed since the last build. */
  refresh(): void {
    if (this.inputs.changed(this.currentInputs())) this.build();
  }

  render(): void {
    this.inputs.changed(this.currentInputs());
    this.build();
  }

  private build(): void {
    const project = this.editor.project;
    const add = makeElement('button', { type: 'button', class: 'layer-add-btn', title: translate('layer.addLayer') }, [
      '+',
    ]);
    add.addEventListener('click', () => this.addLayer());
    const header = makeDiv('layers-header', makeSpan('layers-title', translate('layer.title')), add);
    const rows: Node[] = [header];
    if (project.layers.length === 0) rows.push(makeDiv('layers-empty', translate('layer.noLayers')));
    const materials = getAvailableMaterials(project).map((m) => ({ value: m.id, label: m.name }));
    for (const layer of project.layers) rows.push(this.makeRow(layer, layer.id === project.activeLayerId, materials));
    this.container.replaceChildren(...rows);
    const input = this.container.querySelector<HTMLInputElement>('.layer-name-input');
    if (input) {
      input.focus();
      input.select();
    }
  }

  private makeRow(layer: Layer, active: boolean, materials: { value: string; label: string }[]): HTMLElement {
    const row = makeDiv(active ? 'layer-row selected' : 'layer-row');
    row.dataset['layerId'] = layer.id;

    const visibility = makeSpan('layer-visibility', '👁');
    visibility.style.opacity = layer.visible ? '0.7' : '0.3';
    visibility.title = translate(layer.visible ? 'layer.visible' : 'layer.hidden');
    this.onMark(visibility, () => this.changeAndNotify(toggleVisibility(layer.id)));

    const swatch = makeSpan('layer-color');
    swatch.style.background = layer.color;

    const name = this.editingId === layer.id ? this.makeNameInput(layer) : makeSpan('layer-name', layer.name);
    name.title = layer.name;

    const select = makeSelect(materials, layer.materialId);
    select.className = 'layer-material-select';
    select.title = translate('layer.material');
    select.addEventListener('click', (event) => event.stopPropagation());
    select.addEventListener('change', () => this.changeInPlace(setLayerMaterial(layer.id, select.value)));

    const calc = makeSpan(layer.calcActive ? 'layer-calc active' : 'layer-calc inactive', layer.calcActive ? '✓' : '✗');
    calc.title = translate(layer.calcActive ? 'layer.calcIncluded' : 'layer.calcExcluded');
    this.onMark(calc, () => this.changeAndNotify(toggleCalcActive(layer.id)));

    const remove = makeSpan('layer-delete', '✕');
    remove.title = translate('layer.deleteLayer');
    this.onMark(remove, () => this.changeAndNotify(deleteLayer(layer.id)));

    row.append(visibility, swatch, name, select, calc, remove);
    row.addEventListener('click', () => {
      if (this.editingId === layer.id || this.editor.project.activeLayerId === layer.id) return;
      this.changeQuietly(activateLayer(layer.id));
    });
    return row;
  }

  private onMark(mark: HTMLElement, run: () => void): void {
    mark.addEventListener('click', (event) => {
      event.stopPropagation();
      run();
    });
  }

  private makeNameInput(layer: Layer): HTMLInputElement {
    const input = makeElement('input', { type: 'text', class: 'layer-name-input' });
    input.value = layer.name;
    input.addEventListener('click', (event) => event.stopPropagation());
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        input.blur();
      } else if (event.key === 'Escape') {
        this.editingId = null;
        this.render();
      }
    });
    input.addEventListener('blur', () => {
      // Escape has already ended the edit; the input's removal must not commit it.
      if (this.editingId !== layer.id) return;
      this.editingId = null;
      this.changeQuietly(renameLayer(layer.id, input.value));
    });
    return input;
  }
}
