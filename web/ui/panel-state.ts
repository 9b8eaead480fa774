/**
 * The remembered layout of the two side panels: one record, read once at
 * start-up and shared by the tool strip and the right panel; each change
 * sets its own field and stores the whole record again.
 */

export const PANEL_STATE_STORAGE_KEY = 'korvel-panel-state';

export interface PanelState {
  /** The tool strip shows labels (140 px) instead of icons only (40 px). */
  leftExpanded: boolean;
  /** The right panel is folded to 24 px. */
  rightCollapsed: boolean;
  /** Width of the unfolded right panel, whole pixels. */
  rightWidth: number;
}

export const RIGHT_PANEL_MIN_WIDTH = 200;
export const RIGHT_PANEL_MAX_WIDTH = 500;
export const RIGHT_PANEL_DEFAULT_WIDTH = 280;

export function defaultPanelState(): PanelState {
  return { leftExpanded: false, rightCollapsed: false, rightWidth: RIGHT_PANEL_DEFAULT_WIDTH };
}

type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

function safeLocalStorage(): StorageLike | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function clampPanelWidth(width: number): number {
  return Math.min(RIGHT_PANEL_MAX_WIDTH, Math.max(RIGHT_PANEL_MIN_WIDTH, width));
}

/**
 * The defaults overlaid with the stored fields. A field of the wrong type is
 * dropped rather than trusted: a width that is not a finite number would
 * leave the panel without a usable size.
 */
export function loadPanelState(storage: StorageLike | null = safeLocalStorage()): PanelState {
  const state = defaultPanelState();
  let text: string | null = null;
  try {
    text = storage?.getItem(PANEL_STATE_STORAGE_KEY) ?? null;
  } catch {
    return state;
  }
  if (text === null) return state;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return state;
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return state;
  const stored = parsed as Record<string, unknown>;
  if (typeof stored['leftExpanded'] === 'boolean') state.leftExpanded = stored['leftExpanded'];
  if (typeof stored['rightCollapsed'] === 'boolean') state.rightCollapsed = stored['rightCollapsed'];
  const width = stored['rightWidth'];
  if (typeof width === 'number' && Number.isFinite(width)) state.rightWidth = Math.round(clampPanelWidth(width));
  return state;
}

export function storePanelState(state: PanelState, storage: StorageLike | null = safeLocalStorage()): void {
  try {
    storage?.setItem(PANEL_STATE_STORAGE_KEY, JSON.stringify(state));
  } catch {
    // A full or switched-off storage only costs the layout at the next start.
  }
}

let shared: PanelState | null = null;

/** The page's one record, read from storage on first use. */
export function sharedPanelState(): PanelState {
  shared ??= loadPanelState();
  return shared;
}

/** Lets tests start again from storage. */
export function resetSharedPanelState(): void {
  shared = null;
}
