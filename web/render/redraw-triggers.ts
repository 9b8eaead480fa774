/**
 * What changes a picture of the page from outside the editor's own state:
 * the theme (an attribute of the root element, or the system's colour scheme
 * under the automatic theme) and the language, whose colours and words the
 * canvases draw; fonts that finish loading after text was drawn; and input
 * whose effect the editor does not hold as a value (a key a drawing tool
 * takes, a focus lost half-way through a gesture, a click or an entry in a
 * panel). Each asks for a frame; nothing here draws.
 */
import { LANGUAGE_CHANGE_EVENT } from '../common/translate';

/** Input that can change what a tool shows or what a panel made the canvas show. */
const INPUT_EVENTS = ['keydown', 'keyup', 'blur', 'focus', 'pointerdown', 'pointerup', 'click', 'input', 'change'];

const DARK_SCHEME = '(prefers-color-scheme: dark)';

/** Asks `request` for a frame on each of those changes; the answer stops listening. */
export function redrawOnPageChanges(request: () => void, win: Window = window): () => void {
  const stops: (() => void)[] = [];
  const listen = (target: EventTarget, type: string): void => {
    const listener = (): void => request();
    target.addEventListener(type, listener, { capture: true, passive: true });
    stops.push(() => target.removeEventListener(type, listener, { capture: true }));
  };
  for (const type of INPUT_EVENTS) listen(win, type);
  const doc = win.document;
  listen(doc, LANGUAGE_CHANGE_EVENT);
  if (doc.fonts) listen(doc.fonts, 'loadingdone');
  const scheme = typeof win.matchMedia === 'function' ? win.matchMedia(DARK_SCHEME) : null;
  if (scheme) listen(scheme, 'change');
  if (typeof MutationObserver === 'function') {
    // The theme is an attribute of the root element.
    const observer = new MutationObserver(() => request());
    observer.observe(doc.documentElement, { attributes: true });
    stops.push(() => observer.disconnect());
  }
  return () => {
    for (const stop of stops) stop();
  };
}
