/** Boundary-condition presets and the colours conditions are drawn in. */
import type { BoundaryConditionPreset } from './material-types';

function preset(
  name: string,
  type: BoundaryConditionPreset['type'],
  temperature: number,
  filmCoefficient: number,
  tag: string,
): BoundaryConditionPreset {
  return Object.freeze({ name, type, temperature, filmCoefficient, emissivity: 0, tag });
}

/** In the order of the boundary panel's preset list. */
export const bcPresets: readonly BoundaryConditionPreset[] = Object.freeze([
  preset('NFRC Interior', 'convective', 21, 8.29, 'interior'),
  preset('NFRC Exterior', 'convective', -18, 26, 'exterior'),
  preset('CEN Interior', 'convective', 20, 7.69, 'interior'),
  preset('CEN Exterior', 'convective', 0, 25, 'exterior'),
  preset('Adiabatic', 'adiabatic', 0, 0, 'adiabatic'),
]);

export const bcTagColors: Readonly<Record<string, string>> = Object.freeze({
  interior: '#FF4444',
  exterior: '#4488FF',
  adiabatic: '#888888',
});

/** Colour of a condition whose tag is none of the three known ones. */
export const DEFAULT_BC_COLOR = '#FFAA00';

/** The condition's own colour, else its tag's colour, else the default. */
export function bcDisplayColor(bc: { readonly color?: string | null; readonly tag?: string | null }): string {
  if (typeof bc.color === 'string' && bc.color !== '') return bc.color;
  const tag = bc.tag ?? '';
  return Object.hasOwn(bcTagColors, tag) ? (bcTagColors[tag] as string) : DEFAULT_BC_COLOR;
}
