// Made by scripts/generate-condition-types.mjs from engine/data/condition_types.json; edit that file.

/** The boundary-condition types, as the project stores them and the engine takes them. */
export const BOUNDARY_CONDITION_TYPES = ['convective', 'fixed_temp', 'adiabatic', 'combined'] as const;

/**
 * Switches over it end in `default: exhaustiveSwitchError(type)`, so that a
 * type added to the data fails to compile wherever it is not handled.
 */
export type BoundaryConditionType = (typeof BOUNDARY_CONDITION_TYPES)[number];

/** The type a stored word names; undefined for a word that names none. */
export function conditionTypeFromWord(word: string): BoundaryConditionType | undefined {
  return (BOUNDARY_CONDITION_TYPES as readonly string[]).includes(word) ? (word as BoundaryConditionType) : undefined;
}
