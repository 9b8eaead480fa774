// The page's confirmation and message boxes. In the desktop program the host
// replaces `confirm` by a native box that answers through a promise and
// `alert` by a native box that does not wait; a browser answers at once. Every
// caller awaits the answer, so both behave the same.

/** Asks the user; resolves true only on OK. */
export async function askConfirm(text: string): Promise<boolean> {
  const answer = globalThis.confirm(text) as boolean | Promise<boolean>;
  return (await answer) === true;
}

/** Shows a message box; does not wait for it to close. */
export function showMessage(text: string): void {
  globalThis.alert(text);
}
