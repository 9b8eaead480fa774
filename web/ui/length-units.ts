/**
 * Lengths as the interface shows them. The model holds millimetres whatever
 * unit word a project carries (an imported inch file still holds mm), so the
 * label comes from the display unit the user chose, never from that word.
 */

export type DisplayUnit = 'mm' | 'm';

export function toDisplayUnit(value: unknown): DisplayUnit {
  return value === 'm' ? 'm' : 'mm';
}

/** Decimals that show a metre value as finely as the given millimetre decimals. */
function decimalsFor(unit: DisplayUnit, mmDecimals: number, power: number): number {
  return unit === 'm' ? mmDecimals + 3 * power : mmDecimals;
}

/** A length in model mm, shown in the display unit without the unit word. */
export function formatLength(mm: number, unit: DisplayUnit, mmDecimals = 1): string {
  const value = unit === 'm' ? mm / 1000 : mm;
  return value.toFixed(decimalsFor(unit, mmDecimals, 1));
}

/** An area in model mm², with its unit. */
export function formatArea(mm2: number, unit: DisplayUnit, mmDecimals = 2): string {
  const value = unit === 'm' ? mm2 / 1e6 : mm2;
  return `${value.toFixed(decimalsFor(unit, mmDecimals, 2))} ${unit}²`;
}

/** Sent on the document when the user picks another display unit. */
export const UNITS_DISPLAY_EVENT = 'unitsdisplaychange';
