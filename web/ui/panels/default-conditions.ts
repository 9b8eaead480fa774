/**
 * The remembered default interior and exterior conditions: the conditions a
 * fresh project starts with (no edges yet), so a user who always works to
 * one standard need not add them each time.
 */
import { nextBcId } from '../../model/ids';
import { bcPresets } from '../../model/material-library';
import { createDefaultProject, type BoundaryCondition, type Project } from '../../model/project';
import { readSetting } from '../local-setting';
import { conditionFromPreset } from './bc-changes';

export const DEFAULT_INTERIOR_STORAGE_KEY = 'korvel-defaultIntBC';
export const DEFAULT_EXTERIOR_STORAGE_KEY = 'korvel-defaultExtBC';

/** Stored value to preset name; an empty value is Custom (no default). */
export const defaultChoicePresets: Readonly<Record<string, string>> = {
  'nfrc-int': 'NFRC Interior',
  'cen-int': 'CEN Interior',
  'nfrc-ext': 'NFRC Exterior',
  'cen-ext': 'CEN Exterior',
};

/** The chosen defaults as new conditions, interior first; none for Custom or an unknown value. */
export function defaultConditions(
  read: (key: string) => string | null = readSetting,
  makeId: () => string = nextBcId,
): BoundaryCondition[] {
  const result: BoundaryCondition[] = [];
  for (const key of [DEFAULT_INTERIOR_STORAGE_KEY, DEFAULT_EXTERIOR_STORAGE_KEY]) {
    const choice = read(key) ?? '';
    const name = Object.hasOwn(defaultChoicePresets, choice) ? defaultChoicePresets[choice] : undefined;
    const preset = bcPresets.find((p) => p.name === name);
    if (preset) result.push(conditionFromPreset(preset, makeId()));
  }
  return result;
}

/** A new project as the user starts one: the defaults, with the default conditions chosen. */
export function freshProject(read: (key: string) => string | null = readSetting): Project {
  const project = createDefaultProject();
  return { ...project, boundaryConditions: [...project.boundaryConditions, ...defaultConditions(read)] };
}
