// Whether a modal dialog is open over the page: then the canvas keys rest,
// so nothing changes behind the dialog.

const MODAL_SELECTOR = '.modal-overlay, [role="dialog"]';

export function isModalOpen(doc: Document = document): boolean {
  for (const element of doc.querySelectorAll(MODAL_SELECTOR)) {
    if (!(element instanceof HTMLElement) || !element.closest('[hidden]')) return true;
  }
  return false;
}
