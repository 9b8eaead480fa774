// The reduced records a calculation hands the engine, made from the project:
// regions of calculation layers in project order (their position is their
// region index in the mesh), conditions without emissivity, materials as id
// and conductivity.
import type { CalcBoundaryCondition, CalcMaterial, CalcRegion } from './worker-protocol';
import { getAvailableMaterials } from '../model/material-library';
import type { BoundaryCondition, Project, Region } from '../model/project';

/** The project's regions on calc-active layers, in project order. */
export function calculationRegions(project: Project): Region[] {
  const active = new Set(project.layers.filter((layer) => layer.calcActive).map((layer) => layer.id));
  return project.regions.filter((region) => active.has(region.layerId));
}

export function toCalcRegion(region: Region): CalcRegion {
  return {
    id: region.id,
    materialId: region.materialId,
    vertices: region.vertices.map((p) => ({ x: p.x, y: p.y })),
  };
}

export function toCalcCondition(condition: BoundaryCondition): CalcBoundaryCondition {
  return {
    id: condition.id,
    type: condition.type,
    temperature: condition.temperature,
    filmCoefficient: condition.filmCoefficient,
    tag: condition.tag,
    edges: condition.edges.map((edge) => ({ regionId: edge.regionId, edgeIndex: edge.edgeIndex })),
  };
}

export function calcMaterials(project: Project): CalcMaterial[] {
  return getAvailableMaterials(project).map((m) => ({ id: m.id, conductivity: m.conductivity }));
}

export interface EngineRecords {
  regions: CalcRegion[];
  bcs: CalcBoundaryCondition[];
  materials: CalcMaterial[];
}

/** Records of the given regions and conditions, with every material the project offers. */
export function engineRecords(
  project: Project,
  regions: readonly Region[],
  conditions: readonly BoundaryCondition[],
): EngineRecords {
  return {
    regions: regions.map(toCalcRegion),
    bcs: conditions.map(toCalcCondition),
    materials: calcMaterials(project),
  };
}
