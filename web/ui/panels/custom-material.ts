/**
 * The questions of "+ Add Custom Material". Each answer is checked: a
 * refused one is asked again with the reason, a cancelled or empty one takes
 * the question's default, and only the name question can stop the whole.
 */
import { timeStampedId } from '../../model/ids';
import type { Material, MaterialCategory } from '../../model/project';
import { translate, type TranslationKey } from '../../common/translate';

/** The page's text prompt: the typed text, or null when cancelled. */
export type AskText = (message: string, defaultValue: string) => string | null;

export const materialCategories: readonly MaterialCategory[] = ['solid', 'glazing', 'insulation', 'gas'];

/** A decimal number, with a comma accepted as the decimal mark. */
function readNumber(text: string): number | null {
  const trimmed = text.trim().replace(',', '.');
  if (trimmed === '') return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

export function readConductivity(text: string): number | null {
  const value = readNumber(text);
  return value !== null && value > 0 ? value : null;
}

export function readEmissivity(text: string): number | null {
  const value = readNumber(text);
  return value !== null && value >= 0 && value <= 1 ? value : null;
}

export function readCategory(text: string): MaterialCategory | null {
  const word = text.trim().toLowerCase();
  return materialCategories.find((c) => c === word) ?? null;
}

/** "#RRGGBB" for a six- or three-digit hexadecimal colour, with or without "#"; null otherwise. */
export function readColor(text: string): string | null {
  const match = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text.trim());
  if (!match) return null;
  const digits = match[1]!;
  const six = digits.length === 3 ? [...digits].map((d) => d + d).join('') : digits;
  return `#${six.toUpperCase()}`;
}

function askUntilValid<T>(
  ask: AskText,
  questionKey: TranslationKey,
  refusalKey: TranslationKey,
  defaultText: string,
  read: (text: string) => T | null,
): T {
  const fallback = read(defaultText) as T;
  let message = translate(questionKey);
  for (;;) {
    const answer = ask(message, defaultText);
    if (answer === null || answer.trim() === '') return fallback;
    const value = read(answer);
    if (value !== null) return value;
    message = `${translate(refusalKey)}\n${translate(questionKey)}`;
  }
}

/** A material id "custom-" + the time in ms, moved on while it is taken. */
export function freshCustomId(taken: ReadonlySet<string>, now: number = Date.now()): string {
  return timeStampedId('custom-', taken, now);
}

export function askCustomMaterial(ask: AskText, takenIds: ReadonlySet<string>, now?: number): Material | null {
  const name = ask(translate('mat.promptName'), '');
  if (name === null || name.trim() === '') return null;
  const conductivity = askUntilValid(ask, 'mat.promptConductivity', 'mat.invalidConductivity', '1.0', readConductivity);
  const emissivity = askUntilValid(ask, 'mat.promptEmissivity', 'mat.invalidEmissivity', '0.9', readEmissivity);
  const category = askUntilValid(ask, 'mat.promptCategory', 'mat.invalidCategory', 'solid', readCategory);
  const color = askUntilValid(ask, 'mat.promptColor', 'mat.invalidColor', '#888888', readColor);
  return { id: freshCustomId(takenIds, now), name, conductivity, emissivity, category, color };
}
