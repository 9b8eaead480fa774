// How each condition type enters the conduction system, as the engine
// assembles it; the page's result checks count a condition's heat flow by the
// same rule, so that what they report agrees with the field.
import { exhaustiveSwitchError } from '../common/exhaustive-switch';
import type { BoundaryConditionType } from './condition-types';

/** film: h (T∞ − T) across the edge; fixed: the edge's nodes held at T; none: no heat crosses. */
export type BoundaryTerm = 'film' | 'fixed' | 'none';

export function boundaryTerm(type: BoundaryConditionType): BoundaryTerm {
  switch (type) {
    // The film coefficient of a combined condition already holds its radiative share.
    case 'convective':
    case 'combined':
      return 'film';
    case 'fixed_temp':
      return 'fixed';
    case 'adiabatic':
      return 'none';
    default:
      return exhaustiveSwitchError(type);
  }
}
