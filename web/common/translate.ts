/**
 * Every translatable text of the interface goes through `translate`. The
 * current language is chosen once at start-up, switched by the language
 * buttons and remembered in local storage.
 */
import { en, type TranslationKey } from './translations-en';
import { pl } from './translations-pl';

export type Language = 'en' | 'pl';
export type { TranslationKey };

export const LANGUAGE_STORAGE_KEY = 'korvel_lang';
export const LANGUAGE_CHANGE_EVENT = 'langchange';

export interface LanguageChangeDetail {
  lang: Language;
}

export const stringTables: Readonly<Record<Language, Readonly<Record<TranslationKey, string>>>> = { en, pl };

let currentLanguage: Language = 'en';

export function isLanguage(value: unknown): value is Language {
  return value === 'en' || value === 'pl';
}

function lookUp(table: Readonly<Record<string, string>>, key: string): string | undefined {
  // Own keys only: a key such as "constructor" must not find a prototype member.
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

/**
 * The current language's text for the key, else the English text, else the
 * key itself. Placeholders such as "{0}" are left for the caller to replace.
 */
export function translate(key: string): string {
  return lookUp(stringTables[currentLanguage], key) ?? lookUp(stringTables.en, key) ?? key;
}

export function getLanguage(): Language {
  return currentLanguage;
}

function readStoredLanguage(): string | null {
  try {
    return globalThis.localStorage?.getItem(LANGUAGE_STORAGE_KEY) ?? null;
  } catch {
    // Storage can be switched off by the user; the browser language decides then.
    return null;
  }
}

/** Switches the language, remembers it and tells the page (`langchange`). */
export function setLanguage(lang: Language): void {
  currentLanguage = lang;
  try {
    globalThis.localStorage?.setItem(LANGUAGE_STORAGE_KEY, lang);
  } catch {
    // Not remembered across runs, but the switch itself still applies.
  }
  if (typeof document !== 'undefined') {
    document.dispatchEvent(new CustomEvent<LanguageChangeDetail>(LANGUAGE_CHANGE_EVENT, { detail: { lang } }));
  }
}

/** Picks the start-up language: the stored one, else Polish for a Polish browser, else English. */
export function initLanguage(): Language {
  const stored = readStoredLanguage();
  if (isLanguage(stored)) {
    currentLanguage = stored;
  } else {
    const browser = typeof navigator !== 'undefined' ? (navigator.language ?? '') : '';
    currentLanguage = browser.toLowerCase().startsWith('pl') ? 'pl' : 'en';
  }
  return currentLanguage;
}
