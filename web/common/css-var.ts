/**
 * Reads a theme colour for canvas drawing. Canvas code calls this at drawing
 * time, so a theme change shows on the next frame.
 */

const SHORT_HEX = /^#([0-9a-f])([0-9a-f])([0-9a-f])([0-9a-f])?$/i;
const LONG_HEX = /^#(?:[0-9a-f]{6}|[0-9a-f]{8})$/i;

/**
 * Hexadecimal colours in one form, lower-case #rrggbb (or #rrggbbaa), so that
 * callers may append an alpha pair or parse the channels without caring how
 * the style sheet wrote them ("#48f" becomes "#4488ff"). Other values pass.
 */
export function normaliseHexColor(value: string): string {
  const short = SHORT_HEX.exec(value);
  if (short) {
    return (
      '#' +
      short
        .slice(1)
        .map((d) => (d === undefined ? '' : d + d))
        .join('')
    ).toLowerCase();
  }
  return LONG_HEX.test(value) ? value.toLowerCase() : value;
}

/**
 * The computed value of a custom property (such as `--accent`) on the root
 * element, trimmed and with hexadecimal colours normalised; an empty string
 * when the theme does not define it or there is no document.
 */
export function cssVar(name: string): string {
  if (typeof document === 'undefined' || typeof getComputedStyle === 'undefined') return '';
  const raw = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  return normaliseHexColor(raw);
}
