/**
 * The per-tab display switches the View Settings dialog remembers in local
 * storage, laid over the project's own at start-up.
 */
import type { Recipe } from '../model/immutable';
import type { Project } from '../model/project';

export const VIEW_SETTINGS_STORAGE_KEY = 'korvel_viewSettings';

/** Tab id to flag name to on/off, as read back from storage. */
export type StoredViewSettings = Record<string, Record<string, boolean>>;

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * The stored record, or null when the key is missing, its text does not parse
 * or is not an object. Only on/off values are taken: anything else in the
 * stored text (an edited or foreign value) would put non-flags into the
 * project's view settings.
 */
export function loadViewSettings(
  storage: Pick<Storage, 'getItem'> | null = safeLocalStorage(),
): StoredViewSettings | null {
  let text: string | null = null;
  try {
    text = storage?.getItem(VIEW_SETTINGS_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isPlainObject(parsed)) return null;
  const result: StoredViewSettings = {};
  for (const [tab, flags] of Object.entries(parsed)) {
    if (!isPlainObject(flags)) continue;
    const kept: Record<string, boolean> = {};
    for (const [flag, on] of Object.entries(flags)) if (typeof on === 'boolean') kept[flag] = on;
    result[tab] = kept;
  }
  return result;
}

function safeLocalStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/**
 * The change that lays the stored flags over the project's: for every tab the
 * project has and the stored record names, stored values win and stored flags
 * the project lacks are added.
 */
export function overlayViewSettings(stored: StoredViewSettings): Recipe<Project> {
  return (draft) => {
    const tabs = draft.viewSettings as unknown as Record<string, Record<string, boolean>>;
    for (const tab of Object.keys(tabs)) {
      const flags = Object.hasOwn(stored, tab) ? stored[tab] : undefined;
      if (!flags) continue;
      const target = tabs[tab] as Record<string, boolean>;
      for (const [flag, on] of Object.entries(flags)) if (target[flag] !== on) target[flag] = on;
    }
  };
}
