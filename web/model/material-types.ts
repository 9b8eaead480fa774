/**
 * The record shapes the material library and the condition colours work on.
 * They match the project's own records field for field, so a project's
 * materials and conditions can be passed in directly.
 */
import type { BoundaryConditionType } from './condition-types';

export type MaterialCategory = 'solid' | 'glazing' | 'insulation' | 'gas';

export interface LibraryMaterial {
  readonly id: string;
  readonly name: string;
  /** W/(m K) */
  readonly conductivity: number;
  /** 0 to 1 */
  readonly emissivity: number;
  readonly category: MaterialCategory;
  /** #RRGGBB */
  readonly color: string;
}

/** A condition as the presets give it: no id, colour or edges yet. */
export interface BoundaryConditionPreset {
  readonly name: string;
  readonly type: BoundaryConditionType;
  /** °C */
  readonly temperature: number;
  /** W/(m² K) */
  readonly filmCoefficient: number;
  readonly emissivity: number;
  readonly tag: string;
}
