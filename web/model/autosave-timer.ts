// The autosave runs 500 ms after the last of a burst of change notifications.

export type TimerHandle = ReturnType<typeof setTimeout>;

export interface TimerFacility {
  setTimeout(callback: () => void, ms: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
}

/** The window's timers, looked up at each call so a test's fake timers take effect. */
export const windowTimers: TimerFacility = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle),
};

export const AUTOSAVE_DELAY_MS = 500;

export class AutosaveTimer {
  private pending: TimerHandle | null = null;

  constructor(
    private readonly timers: TimerFacility,
    private readonly action: () => void,
    private readonly delayMs: number = AUTOSAVE_DELAY_MS,
  ) {}

  /** Cancels the pending run, if any, and starts a new one. */
  restart(): void {
    this.cancel();
    this.pending = this.timers.setTimeout(() => {
      this.pending = null;
      this.action();
    }, this.delayMs);
  }

  cancel(): void {
    if (this.pending !== null) {
      this.timers.clearTimeout(this.pending);
      this.pending = null;
    }
  }

  get isPending(): boolean {
    return this.pending !== null;
  }
}
