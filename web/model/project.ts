// The project record: the whole model as one immutable value, its parts,
// their defaults and the default project.
import type { BoundaryConditionType } from './condition-types';
import { createDefaultSheet, type Sheet } from './sheet-model';

export type { BoundaryConditionType } from './condition-types';

/** Model millimetres, y pointing up. */
export interface Point {
  x: number;
  y: number;
}

export interface GridSettings {
  size: number;
  visible: boolean;
  snap: boolean;
  snapTolerance: number;
}

export interface MeshSettings {
  refinementLevel: number;
  minAngle: number;
  /** mm²; 0 means no limit. */
  maxArea: number;
  minEdgeLength?: number;
  maxEdgeLength?: number;
}

export type SolverKind = 'cholesky' | 'cg' | 'cg-webgpu';

export interface SolverSettings {
  maxIterations: number;
  convergenceTolerance: number;
  solver: SolverKind;
}

export type ArrowScaleWord = 'small' | 'medium' | 'large';
export type ArrowDensityWord = 'low' | 'medium' | 'high';

export interface ResultsDisplay {
  colorScale: 'auto' | 'manual';
  minTemp: number;
  maxTemp: number;
  isothermCount: number;
  showIsothermValues: boolean;
  showMesh: boolean;
  fluxArrowScale: ArrowScaleWord;
  fluxArrowDensity: ArrowDensityWord;
  decimalPlaces: number;
}

export interface Layer {
  id: string;
  name: string;
  visible: boolean;
  calcActive: boolean;
  color: string;
  materialId: string;
}

export interface Region {
  id: string;
  name: string;
  materialId: string;
  /** A ring closing implicitly from the last vertex to the first. */
  vertices: Point[];
  layerId: string;
  /** In memory only: the inputs of a merge or subtraction, restored by Unmerge. */
  children?: Region[];
  /** In memory only: true on the result of a merge or subtraction. */
  isMerged?: boolean;
}

/** Edge k of a region runs from vertex k to vertex (k + 1) mod n. */
export interface EdgeRef {
  regionId: string;
  edgeIndex: number;
}

export type MaterialCategory = 'solid' | 'glazing' | 'insulation' | 'gas';

export interface Material {
  id: string;
  name: string;
  /** W/(m K) */
  conductivity: number;
  emissivity: number;
  category: MaterialCategory;
  color: string;
}

/** Decides inside and outside for U, fRsi and psi; imports may bring other words. */
export type BoundaryTag = 'interior' | 'exterior' | 'adiabatic' | (string & {});

export interface BoundaryCondition {
  id: string;
  name: string;
  type: BoundaryConditionType;
  /** °C */
  temperature: number;
  /** W/(m² K) */
  filmCoefficient: number;
  emissivity: number;
  tag: BoundaryTag;
  color?: string;
  edges: EdgeRef[];
}

export interface PsiComponent {
  id: string;
  name: string;
  /** W/(m² K) */
  uValue: number;
  /** mm */
  length: number;
}

export interface Group {
  id: string;
  name: string;
  regionIds: string[];
  bcIds: string[];
  origin: Point;
  sourceFile: string;
  psiComponents?: PsiComponent[];
}

export type PsiDimensionSystem = 'internal' | 'external' | 'overall';

export interface ViewFlags {
  grid: boolean;
  axes: boolean;
  regionFills: boolean;
  regionOutlines: boolean;
  regionLabels: boolean;
  bcEdges: boolean;
  bcLabels: boolean;
  materialLegend: boolean;
  meshWireframe: boolean;
  temperatureMap: boolean;
  isotherms: boolean;
  heatFluxArrows: boolean;
  frsiPoint: boolean;
}

export const viewFlagKeys: readonly (keyof ViewFlags)[] = [
  'grid',
  'axes',
  'regionFills',
  'regionOutlines',
  'regionLabels',
  'bcEdges',
  'bcLabels',
  'materialLegend',
  'meshWireframe',
  'temperatureMap',
  'isotherms',
  'heatFluxArrows',
  'frsiPoint',
];

/** The tab ids in bar order. */
export const tabIds = ['geometry', 'materials', 'boundary', 'mesh', 'calculate', 'results', 'sheets'] as const;
export type TabId = (typeof tabIds)[number];

export type ViewSettings = Record<TabId, ViewFlags>;

export interface Project {
  version: string;
  units: string;
  grid: GridSettings;
  meshSettings: MeshSettings;
  solverSettings: SolverSettings;
  resultsDisplay: ResultsDisplay;
  layers: Layer[];
  activeLayerId: string;
  regions: Region[];
  materials: Material[];
  boundaryConditions: BoundaryCondition[];
  psiComponents: PsiComponent[];
  psiDimensionSystem: PsiDimensionSystem;
  sheets: Sheet[];
  groups: Group[];
  viewSettings: ViewSettings;
}

export function createDefaultLayers(): Layer[] {
  const layer = (n: number, name: string, color: string, materialId: string): Layer => ({
    id: `layer-${n}`,
    name,
    visible: true,
    calcActive: true,
    color,
    materialId,
  });
  return [
    layer(1, 'Wood', '#8B6914', 'wood'),
    layer(2, 'Glass', '#88CCEE', 'glass'),
    layer(3, 'Insulation', '#FFD700', 'insulation'),
    layer(4, 'Air', '#D0E8FF', 'air'),
  ];
}

// Columns of the defaults table, one string of 0/1 per flag in tab order.
const defaultFlagTable: Record<keyof ViewFlags, string> = {
  grid: '1111111',
  axes: '1111111',
  regionFills: '1111100',
  regionOutlines: '1111111',
  regionLabels: '0000000',
  bcEdges: '0010110',
  bcLabels: '0010000',
  materialLegend: '0100000',
  meshWireframe: '0001100',
  temperatureMap: '0000010',
  isotherms: '0000010',
  heatFluxArrows: '0000000',
  frsiPoint: '0000010',
};

export function createDefaultViewSettings(): ViewSettings {
  const settings = {} as ViewSettings;
  tabIds.forEach((tab, column) => {
    const flags = {} as ViewFlags;
    for (const key of viewFlagKeys) flags[key] = defaultFlagTable[key][column] === '1';
    settings[tab] = flags;
  });
  return settings;
}

export function createDefaultProject(): Project {
  const layers = createDefaultLayers();
  return {
    version: '1.0',
    units: 'mm',
    grid: { size: 5, visible: true, snap: true, snapTolerance: 1 },
    meshSettings: { refinementLevel: 3, minAngle: 20, maxArea: 0 },
    solverSettings: { maxIterations: 5000, convergenceTolerance: 1e-10, solver: 'cholesky' },
    resultsDisplay: {
      colorScale: 'auto',
      minTemp: 0,
      maxTemp: 100,
      isothermCount: 10,
      showIsothermValues: false,
      showMesh: true,
      fluxArrowScale: 'medium',
      fluxArrowDensity: 'medium',
      decimalPlaces: 2,
    },
    layers,
    activeLayerId: layers[0]!.id,
    regions: [],
    materials: [],
    boundaryConditions: [],
    psiComponents: [],
    psiDimensionSystem: 'internal',
    sheets: [createDefaultSheet()],
    groups: [],
    viewSettings: createDefaultViewSettings(),
  };
}
