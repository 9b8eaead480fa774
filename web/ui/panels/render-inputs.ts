/**
 * Remembers what a panel was last built from. The project is immutable, so
 * unchanged parts keep their identity: a notification that changed none of
 * a panel's inputs needs no rebuild, and the rebuild would show the same.
 */
export class RenderInputs {
  private last: readonly unknown[] | null = null;

  /** Whether the inputs differ from the last ones given; remembers them. */
  changed(inputs: readonly unknown[]): boolean {
    const last = this.last;
    this.last = inputs;
    return last === null || last.length !== inputs.length || inputs.some((value, i) => value !== last[i]);
  }

  /** The next `changed` answers yes (after a language switch, say). */
  forget(): void {
    this.last = null;
  }
}
