/**
 * The boundary panel's changes as recipes on the project, and the detail
 * text of a condition. Conditions and regions are addressed by id; every
 * assignment keeps the rule that an edge belongs to at most one condition.
 */
import type { Draft, Recipe } from '../../model/immutable';
import { bcPresets, type BoundaryConditionPreset } from '../../model/material-library';
import type { BoundaryCondition, EdgeRef, Project } from '../../model/project';
import { exhaustiveSwitchError } from '../../common/exhaustive-switch';
import { translate } from '../../common/translate';

/** A copy of the preset's fields with the id, no colour and no edges. */
export function conditionFromPreset(preset: BoundaryConditionPreset, id: string): BoundaryCondition {
  return {
    id,
    name: preset.name,
    type: preset.type,
    temperature: preset.temperature,
    filmCoefficient: preset.filmCoefficient,
    emissivity: preset.emissivity,
    tag: preset.tag,
    edges: [],
  };
}

export function appendConditions(conditions: readonly BoundaryCondition[]): Recipe<Project> {
  return (draft) => {
    for (const condition of conditions) draft.boundaryConditions.push(condition);
  };
}

export type QuickStandard = 'CEN' | 'NFRC';

/** The presets of the standard's interior and exterior conditions that the project lacks, interior first. */
export function missingQuickPresets(project: Project, standard: QuickStandard): BoundaryConditionPreset[] {
  const present = new Set(project.boundaryConditions.map((bc) => bc.name));
  return [`${standard} Interior`, `${standard} Exterior`]
    .filter((name) => !present.has(name))
    .map((name) => bcPresets.find((p) => p.name === name))
    .filter((p): p is BoundaryConditionPreset => p !== undefined);
}

export interface EdgeClick extends EdgeRef {
  additive: boolean;
}

const sameEdge = (a: EdgeRef, b: EdgeRef): boolean => a.regionId === b.regionId && a.edgeIndex === b.edgeIndex;

/**
 * Each click in order: a replacing click on an edge of the active condition
 * unassigns it; a click on any other edge moves it to the active condition;
 * an additive click on an edge it already has changes nothing.
 */
export function assignEdges(activeId: string, clicks: readonly EdgeClick[]): Recipe<Project> {
  return (draft) => {
    const active = draft.boundaryConditions.find((bc) => bc.id === activeId);
    if (!active) return;
    for (const click of clicks) {
      const at = active.edges.findIndex((e) => sameEdge(e, click));
      if (at >= 0) {
        if (!click.additive) active.edges.splice(at, 1);
        continue;
      }
      for (const bc of draft.boundaryConditions) removeEdge(bc, click);
      active.edges.push({ regionId: click.regionId, edgeIndex: click.edgeIndex });
    }
  };
}

function removeEdge(bc: Draft<BoundaryCondition>, edge: EdgeRef): void {
  const at = bc.edges.findIndex((e) => sameEdge(e, edge));
  if (at >= 0) bc.edges.splice(at, 1);
}

export function setConditionColor(bcId: string, color: string | undefined): Recipe<Project> {
  return (draft) => {
    const bc = draft.boundaryConditions.find((c) => c.id === bcId);
    if (!bc) return;
    if (color === undefined) delete bc.color;
    else bc.color = color;
  };
}

export function deleteCondition(bcId: string): Recipe<Project> {
  return (draft) => {
    draft.boundaryConditions = draft.boundaryConditions.filter((c) => c.id !== bcId);
  };
}

/** The detail line of a condition; numbers in their shortest plain form. */
export function formatBC(
  bc: Pick<BoundaryCondition, 'type' | 'temperature' | 'filmCoefficient' | 'emissivity'>,
): string {
  switch (bc.type) {
    case 'fixed_temp':
      return `T=${bc.temperature}°C`;
    case 'convective':
      return `h=${bc.filmCoefficient} W/m²K, T=${bc.temperature}°C`;
    case 'adiabatic':
      return translate('bc.adiabatic');
    case 'combined':
      return `h=${bc.filmCoefficient}, T=${bc.temperature}°C, ε=${bc.emissivity}`;
    default:
      return exhaustiveSwitchError(bc.type);
  }
}
