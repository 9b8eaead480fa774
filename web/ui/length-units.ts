/**
 * Lengths as the interface shows them. The model holds millimetres whatever
 * unit word a project carries (an imported inch file still holds mm), so the
 * label comes from the display unit the user chose, never from that word.
 */

export type DisplayUnit = 'mm' | 'm';

export function toDisplayUnit(value: unknown): DisplayUnit {
  return value === 'm' ? 'm' : 'mm';
}

/** A length in model mm, shown in the display unit without the unit word; metres as finely as the mm would be. */
export function formatLength(mm: number, unit: DisplayUnit, mmDecimals = 1): string {
  return unit === 'm' ? (mm / 1000).toFixed(mmDecimals + 3) : mm.toFixed(mmDecimals);
}

/** An area in model mm², with its unit; square metres to the square millimetre. */
export function formatArea(mm2: number, unit: DisplayUnit): string {
  return unit === 'm' ? `${(mm2 / 1e6).toFixed(6)} m²` : `${mm2.toFixed(2)} mm²`;
}

/** Sent on the document when the user picks another display unit. */
export const UNITS_DISPLAY_EVENT = 'unitsdisplaychange';
