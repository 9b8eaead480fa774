/**
 * The colour theme is one attribute on the root element, `data-theme`; the
 * style sheet holds the colour variables of each theme. `auto` follows the
 * system's preferred colour scheme.
 */

export type Theme = 'dark' | 'light' | 'auto';

export const THEME_STORAGE_KEY = 'korvel-theme';
export const THEME_CHANGE_EVENT = 'themechange';
const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)';

export function isTheme(value: unknown): value is Theme {
  return value === 'dark' || value === 'light' || value === 'auto';
}

/** The stored theme; a missing or unknown value counts as `auto`. */
export function getTheme(): Theme {
  let stored: string | null = null;
  try {
    stored = globalThis.localStorage?.getItem(THEME_STORAGE_KEY) ?? null;
  } catch {
    stored = null;
  }
  return isTheme(stored) ? stored : 'auto';
}

/** Puts the theme (the stored one when none is given) on the root element. */
export function applyTheme(theme?: Theme): void {
  document.documentElement.setAttribute('data-theme', theme ?? getTheme());
}

function announce(theme: Theme): void {
  document.dispatchEvent(new CustomEvent<Theme>(THEME_CHANGE_EVENT, { detail: theme }));
}

/** Stores, applies and announces a theme (`themechange`). */
export function setTheme(theme: Theme): void {
  try {
    globalThis.localStorage?.setItem(THEME_STORAGE_KEY, theme);
  } catch {
    // Not remembered across runs, but applied for this one.
  }
  applyTheme(theme);
  announce(theme);
}

/**
 * Applies the stored theme and follows the system's colour scheme: under
 * `auto` a system switch re-applies the theme and announces it, so canvas code
 * that reads the colour variables redraws with the new ones.
 */
export function initTheme(): void {
  applyTheme();
  const query = typeof window.matchMedia === 'function' ? window.matchMedia(DARK_SCHEME_QUERY) : null;
  query?.addEventListener('change', () => {
    if (getTheme() !== 'auto') return;
    applyTheme('auto');
    announce('auto');
  });
}
