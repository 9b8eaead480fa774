// The shortcut help that the ? key opens: a modal card with the keys of the
// main canvas. Every request opens a new card; Escape closes them all.
import { makeDiv, makeElement } from '../../common/elements';
import { translate, type TranslationKey } from '../../common/translate';
import { listenForEscape } from './show-dialog';

export const helpRows: ReadonlyArray<readonly [key: string, description: TranslationKey]> = [
  ['V', 'shortcuts.selectToolDesc'],
  ['P', 'shortcuts.polygonToolDesc'],
  ['R', 'shortcuts.rectangleToolDesc'],
  ['Delete / Backspace', 'shortcuts.deleteSelected'],
  ['Escape', 'shortcuts.cancelSelect'],
  ['Ctrl+Z', 'shortcuts.undoDesc'],
  ['Ctrl+Shift+Z', 'shortcuts.redoDesc'],
  ['Ctrl+C', 'shortcuts.copy'],
  ['Ctrl+V', 'shortcuts.paste'],
  ['Ctrl+D', 'shortcuts.duplicate'],
  ['Space + Drag', 'shortcuts.panDrag'],
  ['Middle click', 'shortcuts.middleClick'],
  ['Double middle click', 'shortcuts.doubleMiddle'],
  ['Scroll wheel', 'shortcuts.scrollZoom'],
  ['Tab', 'shortcuts.cycleRegions'],
  ['D', 'shortcuts.toggleDims'],
  ['?', 'shortcuts.thisHelp'],
];

export class HelpDialog {
  readonly overlay: HTMLDivElement;
  private readonly stopEscape: () => void;

  constructor() {
    const table = makeElement('table', { class: 'help-table' });
    for (const [key, description] of helpRows) {
      table.append(
        makeElement('tr', {}, [
          makeElement('td', { class: 'help-key' }, [key]),
          makeElement('td', { class: 'help-desc' }, [translate(description)]),
        ]),
      );
    }
    const close = makeElement('button', { type: 'button', class: 'help-close-btn modal-btn modal-btn-primary' }, [
      translate('shortcuts.close'),
    ]);
    close.addEventListener('click', () => this.close());
    const card = makeDiv(
      'modal-dialog help-dialog',
      makeDiv('modal-header', makeElement('h2', {}, [translate('shortcuts.title')])),
      table,
      makeDiv('help-actions', close),
    );
    card.setAttribute('role', 'dialog');
    this.overlay = makeDiv('modal-overlay', card);
    this.overlay.addEventListener('click', (event) => {
      if (event.target === this.overlay) this.close();
    });
    this.stopEscape = listenForEscape(() => this.close());
    document.body.append(this.overlay);
  }

  close(): void {
    this.stopEscape();
    this.overlay.remove();
  }
}
