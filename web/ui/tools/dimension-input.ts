/**
 * The floating width × height entry of the rectangle tool, opened beside
 * the press point. Enter and Escape are taken by the entry, so they never
 * reach the page's own key handling.
 */
import { makeDiv, makeInput, makeSpan } from '../../common/elements';

export interface DimensionCallbacks {
  onChange(w: number, h: number): void;
  onConfirm(w: number, h: number): void;
  onCancel(): void;
}

/** The entry's top-left corner lies this far right of and below the press, pixels. */
const OFFSET_PX = 16;

function makeField(id: string): HTMLInputElement {
  const field = makeInput('number', { min: 0, step: 'any' });
  field.id = id;
  field.className = 'dimension-input-field';
  return field;
}

export class DimensionInput {
  readonly element: HTMLDivElement;
  readonly widthField = makeField('dim-w');
  readonly heightField = makeField('dim-h');

  /** (x, y) is the press's canvas point; `canvasOrigin` the canvas's top-left in the window. */
  constructor(x: number, y: number, canvasOrigin: { left: number; top: number }, callbacks: DimensionCallbacks) {
    this.element = makeDiv(
      'dimension-input-overlay',
      makeSpan('dimension-input-label', 'W'),
      this.widthField,
      makeSpan('dimension-input-label', '×'),
      makeSpan('dimension-input-label', 'H'),
      this.heightField,
    );
    this.element.style.left = `${canvasOrigin.left + x + OFFSET_PX}px`;
    this.element.style.top = `${canvasOrigin.top + y + OFFSET_PX}px`;
    const sizes = (): [number, number] => [parseFloat(this.widthField.value), parseFloat(this.heightField.value)];
    const bothPositive = (w: number, h: number): boolean => w > 0 && h > 0;
    for (const field of [this.widthField, this.heightField]) {
      field.addEventListener('input', () => {
        const [w, h] = sizes();
        if (bothPositive(w, h)) callbacks.onChange(w, h);
      });
      field.addEventListener('keydown', (event) => {
        if (event.key !== 'Enter' && event.key !== 'Escape') return;
        event.preventDefault();
        event.stopPropagation();
        if (event.key === 'Escape') {
          callbacks.onCancel();
          this.close();
          return;
        }
        const [w, h] = sizes();
        if (!bothPositive(w, h)) return;
        callbacks.onConfirm(w, h);
        this.close();
      });
    }
    document.body.append(this.element);
    this.widthField.focus();
  }

  get isOpen(): boolean {
    return this.element.isConnected;
  }

  close(): void {
    this.element.remove();
  }
}
