// Small builders the sheet panel's sections share.
import { makeDiv, makeElement, makeSpan } from '../../common/elements';

export function section(title: string, ...children: Node[]): HTMLDivElement {
  return makeDiv('panel', makeDiv('panel-title', title), ...children);
}

export function valueRow(label: string, value: string): HTMLDivElement {
  return makeDiv('prop-row', makeSpan('prop-label', label), makeSpan('prop-value', value));
}

export function button(id: string, text: string, onClick: () => void, danger = false): HTMLButtonElement {
  const b = makeElement('button', { type: 'button', id, class: 'tool-btn' }, [text]);
  if (danger) b.style.color = 'var(--red)';
  b.addEventListener('click', onClick);
  return b;
}

/** A row whose label wraps its check box, so a click on the text ticks it. */
export function checkRow(id: string, label: string, checked: boolean, onChange: (on: boolean) => void): HTMLDivElement {
  const box = makeElement('input', { type: 'checkbox', id });
  box.checked = checked;
  box.addEventListener('change', () => onChange(box.checked));
  const wrap = makeElement('label', { class: 'prop-label' }, [box, ` ${label}`]);
  return makeDiv('prop-row', wrap);
}

export function oneDecimal(value: number): string {
  return Number.isFinite(value) ? value.toFixed(1) : '—';
}
