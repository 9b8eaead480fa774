// Value rules shared by the THMX reader and writer: names to ids, categories
// and colours, THERM's mesh levels, colour notation, numbers and escaping.
import type { MaterialCategory } from '../model/project';

/** Lower case, every run of characters other than a-z and 0-9 as one "_", no "_" at either end. */
export function slugify(name: string): string {
  return name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '');
}

/** The slug of `name`, made unique against `taken` by a "_2", "_3", ... suffix. */
export function uniqueSlug(name: string, taken: ReadonlySet<string>): string {
  const base = slugify(name);
  if (!taken.has(base)) return base;
  for (let n = 2; ; n++) {
    const candidate = `${base}_${n}`;
    if (!taken.has(candidate)) return candidate;
  }
}

export function categoryByName(name: string): MaterialCategory {
  const lower = name.toLowerCase();
  // "fiberglass" holds "glass": it must be recognised before the glazing test.
  if (lower.includes('insulation') || lower.includes('fiberglass')) return 'insulation';
  if (lower.includes('glass') || lower.includes('glazing')) return 'glazing';
  if (['air', 'gas', 'argon', 'cavity'].some((word) => lower.includes(word))) return 'gas';
  return 'solid';
}

/** The first key the lower-cased name contains decides; "fiberglass" is looked at before "glass". */
export const materialNameColors: ReadonlyArray<readonly [key: string, color: string]> = [
  ['aluminum', '#A0B0C0'],
  ['aluminium', '#A0B0C0'],
  ['steel', '#4A6A8A'],
  ['concrete', '#7A7A7A'],
  ['wood', '#8B6914'],
  ['pvc', '#E8E8D0'],
  ['vinyl', '#E8E8D0'],
  ['fiberglass', '#FFD700'],
  ['glass', '#88CCEE'],
  ['insulation', '#FFD700'],
  ['epdm', '#2A2A2A'],
  ['rubber', '#2A2A2A'],
  ['gasket', '#2A2A2A'],
  ['air', '#D0E8FF'],
  ['gas', '#D0E8FF'],
  ['silicone', '#C8A0C8'],
  ['spacer', '#556655'],
  ['frame cavity', '#D0E8FF'],
  ['argon', '#C0D0FF'],
];

export const FALLBACK_MATERIAL_COLOR = '#999999';

export function materialColorByName(name: string): string {
  const lower = name.toLowerCase();
  return materialNameColors.find(([key]) => lower.includes(key))?.[1] ?? FALLBACK_MATERIAL_COLOR;
}

/** "0xRRGGBB" or "#RRGGBB" as "#RRGGBB" in upper case; anything else gives nothing. */
export function parseThmxColor(value: string | undefined): string | undefined {
  if (value === undefined) return undefined;
  const match = /^(?:0x|#)([0-9A-Fa-f]{6})$/.exec(value);
  return match ? `#${(match[1] as string).toUpperCase()}` : undefined;
}

/** "#rrggbb" as "0xRRGGBB"; anything else as grey. */
export function toThmxColor(color: string): string {
  return color.length === 7 && color.startsWith('#') ? `0x${color.slice(1).toUpperCase()}` : '0x999999';
}

const clamp = (value: number, low: number, high: number): number => Math.min(high, Math.max(low, value));

/** THERM's mesh levels 1..9 onto the refinement levels 1..5. */
export function meshLevelToRefinement(level: number): number {
  return clamp(Math.round((level / 9) * 5), 1, 5);
}

/** Refinement levels 1..5 onto THERM's mesh levels 1..9; the inverse of `meshLevelToRefinement`. */
export function refinementToMeshLevel(level: number): number {
  return clamp(Math.round((level / 5) * 9), 1, 9);
}

const LEADING_NUMBER = /^\s*[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/;

/**
 * The number a value starts with (text after it is ignored), or undefined when
 * it starts with none or the number is not finite (1e999 stands for no value).
 */
export function leadingNumber(value: string | undefined): number | undefined {
  if (value === undefined) return undefined;
  const match = LEADING_NUMBER.exec(value);
  if (!match) return undefined;
  const number = Number(match[0]);
  return Number.isFinite(number) ? number : undefined;
}

// XML 1.0 allows tab, line feed and carriage return among the control
// characters; the others make a document unreadable, so they are dropped.
const NON_XML_CHARS =
  // eslint-disable-next-line no-control-regex
  /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** The text without the characters an XML document cannot hold. */
export function xmlText(text: string): string {
  return text.replace(NON_XML_CHARS, '');
}

/**
 * Text for an attribute value: "&", "<", ">" and '"' escaped, characters XML
 * cannot hold dropped, and line ends and tabs written as character references
 * so that they survive a reader's attribute normalisation.
 */
export function escapeXml(text: string): string {
  return xmlText(text)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/\t/g, '&#9;')
    .replace(/\n/g, '&#10;')
    .replace(/\r/g, '&#13;');
}

/** The shortest decimal form that reads back as the same number. */
export function thmxNumber(value: number): string {
  return Number.isFinite(value) ? String(value) : '0';
}

/** Two decimals, the sign kept (-0.004 gives -0.00). */
export function thmxCoordinate(value: number): string {
  return Number.isFinite(value) ? value.toFixed(2) : '0.00';
}
