// Writes a project as a Korv JSON file object. Only the members the format
// lists are copied, so in-memory extras (merge children, condition colours,
// the solver choice, the mesh panel's edge lengths) stay out of files.
import {
  tabIds,
  viewFlagKeys,
  type GridSettings,
  type Project,
  type PsiComponent,
  type ResultsDisplay,
  type ViewFlags,
} from '../model/project';
import type { Annotation, Sheet, SheetViewport, TitleBlock } from '../model/sheet-model';
import { resultsToForm, type Results, type ResultsForm } from './results-form';

export interface ProjectFileLayer {
  id: string;
  name: string;
  visible: boolean;
  calcActive: boolean;
  color: string;
  materialId: string;
}

export interface ProjectFileRegion {
  id: string;
  name: string;
  material: string;
  polygon: [number, number][];
  layerId: string;
}

export interface ProjectFileMaterial {
  id: string;
  name: string;
  conductivity: number;
  emissivity: number;
  category: string;
  color: string;
}

export interface ProjectFileCondition {
  id: string;
  name: string;
  edges: [string, number][];
  type: string;
  h: number;
  temperature: number;
  emissivity: number;
  tag: string;
}

export interface ProjectFileSheet {
  id: string;
  name: string;
  paperSize: string;
  orientation: string;
  viewports: SheetViewport[];
  annotations: Pick<Annotation, 'id' | 'type' | 'x' | 'y' | 'data'>[];
  titleBlock: TitleBlock | null;
}

export interface ProjectFileGroup {
  id: string;
  name: string;
  regionIds: string[];
  bcIds: string[];
  origin: { x: number; y: number };
  sourceFile: string;
  psiComponents?: PsiComponent[];
}

/** The top-level object of a Korv JSON file, members in written order. */
export interface ProjectFile {
  version: string;
  units: string;
  grid: GridSettings;
  layers: ProjectFileLayer[];
  activeLayerId: string;
  regions: ProjectFileRegion[];
  materials: ProjectFileMaterial[];
  boundaryConditions: ProjectFileCondition[];
  meshSettings: { refinementLevel: number; minAngle: number; maxArea: number };
  solverSettings: { maxIterations: number; convergenceTolerance: number };
  resultsDisplay: ResultsDisplay;
  psiComponents: PsiComponent[];
  psiDimensionSystem: string;
  sheets: ProjectFileSheet[];
  viewSettings: Record<string, ViewFlags>;
  groups: ProjectFileGroup[];
  results?: ResultsForm;
  groupResults?: Record<string, ResultsForm>;
}

const psi = (c: PsiComponent): PsiComponent => ({ id: c.id, name: c.name, uValue: c.uValue, length: c.length });

function sheetToFile(sheet: Sheet): ProjectFileSheet {
  return {
    id: sheet.id,
    name: sheet.name,
    paperSize: sheet.paperSize,
    orientation: sheet.orientation,
    viewports: sheet.viewports,
    annotations: sheet.annotations.map((a) => ({ id: a.id, type: a.type, x: a.x, y: a.y, data: a.data })),
    titleBlock: sheet.titleBlock,
  };
}

function viewSettingsToFile(project: Project): Record<string, ViewFlags> {
  const out: Record<string, ViewFlags> = {};
  for (const tab of tabIds) {
    const held = project.viewSettings[tab];
    if (!held) continue;
    const flags = {} as ViewFlags;
    for (const key of viewFlagKeys) flags[key] = held[key];
    out[tab] = flags;
  }
  return out;
}

/**
 * The file object of a project, with the results and the group results when
 * given (group results only when there is at least one entry).
 */
export function serializeProject(
  project: Project,
  results?: Results | null,
  groupResults?: ReadonlyMap<string, Results> | null,
): ProjectFile {
  const { grid, resultsDisplay: display } = project;
  const file: ProjectFile = {
    version: project.version,
    units: project.units,
    grid: { size: grid.size, visible: grid.visible, snap: grid.snap, snapTolerance: grid.snapTolerance },
    layers: project.layers.map((l) => ({
      id: l.id,
      name: l.name,
      visible: l.visible,
      calcActive: l.calcActive,
      color: l.color,
      materialId: l.materialId,
    })),
    activeLayerId: project.activeLayerId,
    regions: project.regions.map((r) => ({
      id: r.id,
      name: r.name,
      material: r.materialId,
      polygon: r.vertices.map((v) => [v.x, v.y]),
      layerId: r.layerId,
    })),
    materials: project.materials.map((m) => ({
      id: m.id,
      name: m.name,
      conductivity: m.conductivity,
      emissivity: m.emissivity,
      category: m.category,
      color: m.color,
    })),
    boundaryConditions: project.boundaryConditions.map((c) => ({
      id: c.id,
      name: c.name,
      edges: c.edges.map((e) => [e.regionId, e.edgeIndex]),
      type: c.type,
      h: c.filmCoefficient,
      temperature: c.temperature,
      emissivity: c.emissivity,
      tag: c.tag,
    })),
    meshSettings: {
      refinementLevel: project.meshSettings.refinementLevel,
      minAngle: project.meshSettings.minAngle,
      maxArea: project.meshSettings.maxArea,
    },
    solverSettings: {
      maxIterations: project.solverSettings.maxIterations,
      convergenceTolerance: project.solverSettings.convergenceTolerance,
    },
    resultsDisplay: {
      colorScale: display.colorScale,
      minTemp: display.minTemp,
      maxTemp: display.maxTemp,
      isothermCount: display.isothermCount,
      showIsothermValues: display.showIsothermValues,
      showMesh: display.showMesh,
      fluxArrowScale: display.fluxArrowScale,
      fluxArrowDensity: display.fluxArrowDensity,
      decimalPlaces: display.decimalPlaces,
    },
    psiComponents: project.psiComponents.map(psi),
    psiDimensionSystem: project.psiDimensionSystem,
    sheets: project.sheets.map(sheetToFile),
    viewSettings: viewSettingsToFile(project),
    groups: project.groups.map((g) => {
      const group: ProjectFileGroup = {
        id: g.id,
        name: g.name,
        regionIds: [...g.regionIds],
        bcIds: [...g.bcIds],
        origin: { x: g.origin.x, y: g.origin.y },
        sourceFile: g.sourceFile,
      };
      if (g.psiComponents) group.psiComponents = g.psiComponents.map(psi);
      return group;
    }),
  };
  if (results) file.results = resultsToForm(results);
  if (groupResults && groupResults.size > 0) {
    // Built from entries so that no group id can act as a special key.
    file.groupResults = Object.fromEntries([...groupResults].map(([groupId, r]) => [groupId, resultsToForm(r)]));
  }
  return file;
}

/**
 * The text of a file object: two-space indentation for saved files, no
 * whitespace at all for the autosave. JSON's own number form is the shortest
 * that reads back to the same value, and a number that is not finite is null.
 */
export function projectFileText(file: ProjectFile, form: 'pretty' | 'compact' = 'pretty'): string {
  return form === 'pretty' ? JSON.stringify(file, null, 2) : JSON.stringify(file);
}
