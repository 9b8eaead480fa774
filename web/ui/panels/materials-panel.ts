/**
 * The materials tab: every available material by category (the project's
 * own first, then the library), and the custom-material button.
 */
import type { Editor } from '../../model/editor';
import { getAvailableMaterials, type LibraryMaterial } from '../../model/material-library';
import { makeDiv, makeElement, makeSpan } from '../../common/elements';
import { LANGUAGE_CHANGE_EVENT, translate } from '../../common/translate';
import { RenderInputs } from './render-inputs';
import { askCustomMaterial, materialCategories, type AskText } from './custom-material';

const windowPrompt: AskText = (message, defaultValue) => window.prompt(message, defaultValue);

export class MaterialsPanel {
  private readonly inputs = new RenderInputs();

  constructor(
    private readonly container: HTMLElement,
    private readonly editor: Editor,
    private readonly ask: AskText = windowPrompt,
  ) {
    editor.onChange(() => {
      if (this.inputs.changed([editor.project.materials])) this.build();
    });
    document.addEventListener(LANGUAGE_CHANGE_EVENT, () => this.render());
    this.render();
  }

  render(): void {
    this.inputs.changed([this.editor.project.materials]);
    this.build();
  }

  private build(): void {
    const available = getAvailableMaterials(this.editor.project);
    const groups: Node[] = [];
    for (const category of materialCategories) {
      const members = available.filter((m) => m.category === category);
      if (members.length === 0) continue;
      groups.push(
        makeDiv(
          'material-group',
          makeDiv('material-group-title', translate(`mat.${category}`)),
          ...members.map((m) => this.makeRow(m)),
        ),
      );
    }
    const add = makeElement('button', { type: 'button', class: 'material-add-btn' }, [translate('mat.addCustom')]);
    add.addEventListener('click', () => this.addCustomMaterial());
    this.container.replaceChildren(...groups, add);
  }

  private makeRow(material: LibraryMaterial): HTMLElement {
    const swatch = makeSpan('material-swatch');
    swatch.style.background = material.color;
    const row = makeDiv(
      'material-row',
      swatch,
      makeSpan('material-name', material.name),
      makeSpan('material-prop', `λ=${material.conductivity} W/mK`),
      makeSpan('material-prop', `ε=${material.emissivity}`),
    );
    row.dataset['materialId'] = material.id;
    return row;
  }

  addCustomMaterial(): void {
    const taken = new Set(getAvailableMaterials(this.editor.project).map((m) => m.id));
    const material = askCustomMaterial(this.ask, taken);
    if (!material) return;
    this.editor.updateProject((draft) => {
      draft.materials.push(material);
    });
    this.render();
  }
}
