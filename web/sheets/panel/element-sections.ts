// The panel's section for the selected viewport or annotation.
import type { Annotation, SheetViewport } from '../../model/sheet-model';
import { makeDiv, makeElement, makeInput, makePropRow, makeSelect } from '../../common/elements';
import { translate } from '../../common/translate';
import { GestureStep } from '../gesture-step';
import { onAnnotation, onViewport } from '../sheet-edits';
import type { SheetCanvas } from '../sheet-canvas';
import { checkRow, oneDecimal, section, valueRow } from './panel-parts';

export const scalePresets: readonly { label: string; value: number }[] = [
  { label: '1:1', value: 1 },
  { label: '1:2', value: 0.5 },
  { label: '1:5', value: 0.2 },
  { label: '1:10', value: 0.1 },
  { label: '1:20', value: 0.05 },
  { label: '1:50', value: 0.02 },
  { label: '1:100', value: 0.01 },
  { label: '2:1', value: 2 },
  { label: '5:1', value: 5 },
  { label: '10:1', value: 10 },
];

/** The preset whose value is the scale, within 1e-9; undefined for a custom scale. */
export function presetOf(scale: number): { label: string; value: number } | undefined {
  return scalePresets.find((p) => Math.abs(p.value - scale) < 1e-9);
}

/** A font size field read as a whole number; 12 when that gives no number or 0. */
export function parseFontSize(text: string): number {
  const n = parseInt(text, 10);
  return Number.isFinite(n) && n !== 0 ? n : 12;
}

function positionRow(element: { x: number; y: number }): HTMLDivElement {
  return valueRow('Position', `${oneDecimal(element.x)}, ${oneDecimal(element.y)} mm`);
}

function edit(
  canvas: SheetCanvas,
  recipe: Parameters<SheetCanvas['editor']['updateProject']>[0],
  notify: boolean,
): void {
  canvas.editor.updateProject(recipe);
  canvas.refreshActiveSheet();
  if (notify) canvas.notifyChange();
}

export function viewportSection(canvas: SheetCanvas, sheetId: string, vp: SheetViewport): HTMLDivElement {
  const change = (recipe: (draft: SheetViewport) => void, notify: boolean): void =>
    edit(canvas, onViewport(sheetId, vp.id, recipe), notify);

  const preset = presetOf(vp.modelScale);
  const list = makeSelect(
    [...scalePresets.map((p) => ({ value: String(p.value), label: p.label })), { value: 'custom', label: 'Custom…' }],
    preset ? String(preset.value) : 'custom',
  );
  list.id = 'vp-scale-select';
  list.style.width = '100px';
  const custom = makeInput('number', { value: vp.modelScale, min: 0.001, step: 0.01 });
  custom.id = 'vp-scale-custom';
  custom.style.width = '60px';
  custom.hidden = preset !== undefined;
  list.addEventListener('change', () => {
    if (list.value === 'custom') {
      custom.hidden = false;
      custom.focus();
      return;
    }
    custom.hidden = true;
    const value = parseFloat(list.value);
    change((d) => {
      d.modelScale = Number.isFinite(value) ? value : 1;
    }, true);
  });
  custom.addEventListener('change', () => {
    const value = parseFloat(custom.value);
    if (!(value > 0) || !Number.isFinite(value)) return;
    change((d) => {
      d.modelScale = value;
    }, true);
  });

  const flag = (id: string, label: string, key: keyof SheetViewport, checked: boolean): HTMLDivElement =>
    checkRow(id, label, checked, (on) => change((d) => Object.assign(d, { [key]: on }), false));

  return section(
    'Viewport',
    positionRow(vp),
    valueRow('Size', `${oneDecimal(vp.width)} × ${oneDecimal(vp.height)} mm`),
    makePropRow('Scale', makeDiv('', list, custom)),
    flag('vp-geometry', translate('sheet.vpOutlines'), 'showGeometry', vp.showGeometry),
    flag('vp-material-fills', translate('sheet.vpMaterialFills'), 'showMaterialFills', vp.showMaterialFills === true),
    flag('vp-tempmap', 'Temperature Map', 'showTemperatureMap', vp.showTemperatureMap),
    flag('vp-isotherms', 'Isotherms', 'showIsotherms', vp.showIsotherms),
    flag('vp-mesh', 'Mesh', 'showMesh', vp.showMesh),
    flag('vp-flux', 'Flux', 'showFlux', vp.showFlux),
    flag('vp-bcs', 'Boundary Cond.', 'showBCs', vp.showBCs),
    flag('vp-border', 'Viewport Border', 'showBorder', vp.showBorder !== false),
  );
}

/** "Text Annotation", "Dimension Annotation" and so on; the type comes from a file and is only ever text. */
export function annotationTitle(type: unknown): string {
  const word = String(type ?? '');
  return `${word.charAt(0).toUpperCase()}${word.slice(1)} Annotation`;
}

function typeList(
  id: string,
  entries: [string, string][],
  value: string,
  onChange: (value: string) => void,
): HTMLSelectElement {
  const list = makeSelect(
    entries.map(([v, label]) => ({ value: v, label })),
    value,
  );
  list.id = id;
  list.style.width = '100px';
  list.addEventListener('change', () => onChange(list.value));
  return list;
}

export function annotationSection(canvas: SheetCanvas, sheetId: string, annotation: Annotation): HTMLDivElement {
  const change = (recipe: (draft: Annotation) => void, notify: boolean): void =>
    edit(canvas, onAnnotation(sheetId, annotation.id, recipe), notify);
  const rows: Node[] = [positionRow(annotation)];
  // A record from a file without its type's fields offers its position alone.
  if (typeof annotation.data !== 'object' || annotation.data === null) {
    return section(annotationTitle(annotation.type), ...rows);
  }
  switch (annotation.type) {
    case 'text': {
      const data = annotation.data;
      const text = makeInput('text', { value: String(data.text ?? '') });
      text.id = 'ann-text';
      text.className = 'prop-input';
      text.addEventListener('change', () => change((d) => Object.assign(d.data, { text: text.value }), true));
      const size = makeInput('number', { value: data.fontSize, min: 6, max: 72 });
      size.id = 'ann-fontsize';
      size.style.width = '50px';
      size.addEventListener('change', () =>
        change((d) => Object.assign(d.data, { fontSize: parseFontSize(size.value) }), true),
      );
      const bold = makeElement('input', { type: 'checkbox', id: 'ann-bold' });
      bold.checked = data.bold === true;
      bold.addEventListener('change', () => change((d) => Object.assign(d.data, { bold: bold.checked }), false));
      const color = makeInput('color', { value: /^#[0-9a-f]{6}$/i.test(data.color) ? data.color : '#000000' });
      color.id = 'ann-color';
      color.style.width = '40px';
      color.style.height = '22px';
      // A colour picker sends an input event for every colour passed while
      // dragging; the whole pick is one undo step, recorded when it is done.
      const pick = new GestureStep(canvas.editor);
      color.addEventListener('input', () => {
        pick.apply(onAnnotation(sheetId, annotation.id, (d) => Object.assign(d.data, { color: color.value })));
        canvas.refreshActiveSheet();
      });
      color.addEventListener('change', () => pick.commit());
      rows.push(
        makePropRow('Text', text),
        makePropRow('Font size', size),
        makePropRow('Bold', bold),
        makePropRow('Color', color),
      );
      break;
    }
    case 'table':
      rows.push(
        makePropRow(
          'Type',
          typeList(
            'ann-tabletype',
            [
              ['results', 'Results'],
              ['materials', 'Materials'],
            ],
            annotation.data.tableType,
            (v) => change((d) => Object.assign(d.data, { tableType: v }), true),
          ),
        ),
      );
      break;
    case 'legend':
      rows.push(
        makePropRow(
          'Type',
          typeList(
            'ann-legendtype',
            [
              ['materials', 'Materials'],
              ['temperature', 'Temperature'],
              ['boundary', 'Boundary'],
            ],
            annotation.data.legendType,
            (v) => change((d) => Object.assign(d.data, { legendType: v }), true),
          ),
        ),
      );
      break;
    default:
      break;
  }
  return section(annotationTitle(annotation.type), ...rows);
}
