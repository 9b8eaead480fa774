// A counter at its end refuses wherever an id is drawn (a drawing tool, a
// paste, a panel's button), long before any caller could say why; the page
// says it once, on the status line, instead of leaving the press without an
// answer. Nothing was changed: every id is drawn before its change is made.
import { setStatusMessage } from '../common/status-message';
import { IdsExhaustedError } from '../model/ids';

export function sayExhaustedIds(target: Pick<Window, 'addEventListener'> = window): void {
  const say = (error: unknown, event: Event): void => {
    if (!(error instanceof IdsExhaustedError)) return;
    setStatusMessage(error.message, true);
    event.preventDefault();
  };
  target.addEventListener('error', (event) => say(event.error, event));
  target.addEventListener('unhandledrejection', (event) => say(event.reason, event));
}
