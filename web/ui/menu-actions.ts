// The menu entries whose flows live in other parts of the page, each module
// loaded on the entry's first use so that the page starts without them.
import type { Editor } from '../model/editor';
import { exchangeMenuActions } from './flows/exchange-actions';
import type { DelegatedEntry } from './menus';

export function delegatedMenuActions(editor: Editor): Partial<Record<DelegatedEntry, () => unknown>> {
  return exchangeMenuActions(editor);
}

export async function openValidationDialog(editor: Editor): Promise<void> {
  const { ValidationPanel } = await import('./dialogs/validation-dialog');
  new ValidationPanel(editor).show();
}
