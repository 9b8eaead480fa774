// The THMX writer: the project as a THERM XML model (materials, boundary
// conditions, one polygon per region in millimetres, one boundary segment per
// assigned edge). Pure: project in, text out. Written so that reading the
// text back gives the same model: every material a region uses is listed,
// the built-in library's included, and every name a reference goes by is
// unique and not empty.
import { getAvailableMaterials } from '../model/material-library';
import { exhaustiveSwitchError } from '../common/exhaustive-switch';
import type { BoundaryCondition, BoundaryConditionType, Material, Project, Region } from '../model/project';
import { KORVEL_TYPE_ATTRIBUTE, THMX_ROOT } from './thmx-import';
import { escapeXml, refinementToMeshLevel, thmxCoordinate, thmxNumber, toThmxColor, xmlText } from './thmx-values';

/** What a polygon names when its region's material resolves to nothing. */
export const UNKNOWN_MATERIAL = 'Unknown';

const PROPERTY_FACES = [
  ['Front', 'Visible', 'Direct'],
  ['Front', 'Visible', 'Diffuse'],
  ['Front', 'Solar', 'Direct'],
  ['Front', 'Solar', 'Diffuse'],
  ['Back', 'Visible', 'Direct'],
  ['Back', 'Visible', 'Diffuse'],
  ['Back', 'Solar', 'Direct'],
  ['Back', 'Solar', 'Diffuse'],
] as const;

type Attributes = ReadonlyArray<readonly [name: string, value: string]>;

class XmlLines {
  private readonly lines: string[] = [];

  line(level: number, text: string): void {
    this.lines.push(`${'  '.repeat(level)}${text}`);
  }

  /** An element with attributes only. */
  empty(level: number, name: string, attributes: Attributes): void {
    this.line(level, `<${name} ${this.attributes(attributes)} />`);
  }

  open(level: number, name: string, attributes: Attributes): void {
    this.line(level, `<${name} ${this.attributes(attributes)}>`);
  }

  /** An element holding text, or nothing (then closed at once). */
  textElement(level: number, name: string, content: string): void {
    this.line(level, `<${name}>${escapeXml(content)}</${name}>`);
  }

  private attributes(attributes: Attributes): string {
    return attributes.map(([name, value]) => `${name}="${value}"`).join(' ');
  }

  toString(): string {
    return this.lines.map((line) => `${line}\n`).join('');
  }
}

/** The name as the file can hold it, or nothing when that is blank. */
function nonBlank(name: string): string | undefined {
  const text = xmlText(name);
  return text.trim() === '' ? undefined : text;
}

/** Gives every record a name that no other record of its list has, and none empty. */
function uniqueNames<T>(records: readonly T[], nameOf: (record: T, index: number) => string, reserved: string[]) {
  const taken = new Set(reserved);
  const names = new Map<T, string>();
  records.forEach((record, index) => {
    const base = nameOf(record, index);
    let name = base;
    for (let n = 2; taken.has(name); n++) name = `${base} (${n})`;
    taken.add(name);
    names.set(record, name);
  });
  return names;
}

/** The project's own materials, then the library materials its regions use, in `getAvailableMaterials` order. */
function writtenMaterials(project: Project): Material[] {
  const used = new Set(project.regions.map((region) => region.materialId));
  const ownIds = new Set(project.materials.map((material) => material.id));
  return getAvailableMaterials(project).filter((material) => ownIds.has(material.id) || used.has(material.id));
}

/**
 * How THERM's fields express a type: its `Type` code and flags; a type they
 * cannot tell apart from another also carries its own word, for this
 * program's reader.
 */
interface ThermType {
  code: string;
  convection: boolean;
  constantTemperature: boolean;
  ownWord: boolean;
}

function thermType(type: BoundaryConditionType): ThermType {
  switch (type) {
    case 'convective':
      return { code: '1', convection: true, constantTemperature: false, ownWord: false };
    case 'fixed_temp':
      return { code: '0', convection: false, constantTemperature: true, ownWord: false };
    case 'adiabatic':
      return { code: '2', convection: false, constantTemperature: false, ownWord: false };
    // A combined condition acts through its film coefficient, as a convective one does.
    case 'combined':
      return { code: '1', convection: true, constantTemperature: false, ownWord: true };
    default:
      return exhaustiveSwitchError(type);
  }
}

const isDefinedEmissivity = (value: number | undefined): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value !== 0;

function materialAttributes(material: Material, name: string): Attributes {
  const gas = material.category === 'gas';
  const attributes: Array<[string, string]> = [
    ['Name', escapeXml(name)],
    ['Type', gas ? '1' : '0'],
    ['Conductivity', thmxNumber(material.conductivity)],
    ['Tir', '0'],
    ['EmissivityFront', thmxNumber(material.emissivity)],
    ['EmissivityBack', thmxNumber(material.emissivity)],
    ['RGBColor', toThmxColor(material.color)],
    ['Absorptivity', '0.5'],
  ];
  if (gas) attributes.push(['CavityModel', '4']);
  attributes.push(['WindowDB', ''], ['WindowID', '-1']);
  return attributes;
}

function conditionAttributes(condition: BoundaryCondition, name: string): Attributes {
  const therm = thermType(condition.type);
  const convective = therm.convection;
  const attributes: Array<[string, string]> = [
    ['Name', escapeXml(name)],
    ['Type', therm.code],
    ['H', thmxNumber(condition.filmCoefficient)],
    ['HeatFlux', '0'],
    ['Temperature', thmxNumber(condition.temperature)],
    ['RGBColor', '0xFF0000'],
    ['Tr', thmxNumber(condition.temperature)],
    ['Hr', '50'],
    ['Ei', thmxNumber(isDefinedEmissivity(condition.emissivity) ? condition.emissivity : 0.9)],
    ['Viewfactor', '1'],
    ['RadiationModel', convective ? '3' : '0'],
    ['ConvectionFlag', convective ? '1' : '0'],
    ['FluxFlag', '0'],
    ['RadiationFlag', convective ? '1' : '0'],
    ['ConstantTemperatureFlag', therm.constantTemperature ? '1' : '0'],
    ['EmisModifier', '1'],
  ];
  if (therm.ownWord) attributes.push([KORVEL_TYPE_ATTRIBUTE, escapeXml(condition.type)]);
  return attributes;
}

/** The project as THERM XML text, every line ending with a line feed. */
export function exportThmx(project: Project): string {
  const materials = writtenMaterials(project);
  const materialById = new Map<string, Material>();
  for (const material of materials) if (!materialById.has(material.id)) materialById.set(material.id, material);
  const unresolved = project.regions.some((region) => !materialById.has(region.materialId));
  const materialNames = uniqueNames(
    materials,
    (material) => nonBlank(material.name) ?? nonBlank(material.id) ?? 'Material',
    unresolved ? [UNKNOWN_MATERIAL] : [],
  );
  const conditionNames = uniqueNames(
    project.boundaryConditions,
    (condition, index) => nonBlank(condition.name) ?? `BC ${index + 1}`,
    [],
  );
  const regionMaterialName = (region: Region): string | undefined => {
    const material = materialById.get(region.materialId);
    return material && materialNames.get(material);
  };

  const xml = new XmlLines();
  xml.line(0, '<?xml version="1.0"?>');
  xml.line(0, `<${THMX_ROOT}>`);
  xml.textElement(1, 'Title', project.version);
  xml.textElement(1, 'CreatedBy', 'Korvel');
  xml.textElement(1, 'Company', '');
  xml.textElement(1, 'Client', '');
  xml.textElement(1, 'CrossSectionType', 'Sill');
  xml.textElement(1, 'Notes', '');
  xml.textElement(1, 'Units', 'SI');
  xml.empty(1, 'MeshControl', [['MeshLevel', String(refinementToMeshLevel(project.meshSettings.refinementLevel))]]);

  xml.line(1, '<Materials>');
  for (const material of materials) {
    const attributes = materialAttributes(material, materialNames.get(material) ?? material.name);
    if (material.category === 'gas') {
      xml.empty(2, 'Material', attributes);
      continue;
    }
    xml.open(2, 'Material', attributes);
    for (const [side, range, specularity] of PROPERTY_FACES) {
      xml.empty(3, 'Property', [
        ['Side', side],
        ['Range', range],
        ['Specularity', specularity],
        ['T', '0'],
        ['R', '0'],
      ]);
    }
    xml.line(2, '</Material>');
  }
  xml.line(1, '</Materials>');

  xml.line(1, '<BoundaryConditions>');
  for (const condition of project.boundaryConditions) {
    xml.empty(2, 'BoundaryCondition', conditionAttributes(condition, conditionNames.get(condition) ?? condition.name));
  }
  xml.line(1, '</BoundaryConditions>');

  const point = (level: number, index: number, vertex: { x: number; y: number }): void =>
    xml.empty(level, 'Point', [
      ['index', String(index)],
      ['x', thmxCoordinate(vertex.x)],
      ['y', thmxCoordinate(vertex.y)],
    ]);

  xml.line(1, '<Polygons>');
  project.regions.forEach((region, position) => {
    xml.open(2, 'Polygon', [
      ['ID', String(position + 1)],
      ['Material', escapeXml(regionMaterialName(region) ?? UNKNOWN_MATERIAL)],
      ['NSides', String(region.vertices.length)],
      ['Type', '1'],
      ['units', 'mm'],
    ]);
    region.vertices.forEach((vertex, index) => point(3, index, vertex));
    xml.line(2, '</Polygon>');
  });
  xml.line(1, '</Polygons>');

  xml.line(1, '<Boundaries>');
  const positions = new Map(project.regions.map((region, position) => [region.id, position] as const));
  let segmentId = 0;
  for (const condition of project.boundaryConditions) {
    for (const edge of condition.edges) {
      const position = positions.get(edge.regionId);
      if (position === undefined) continue;
      const region = project.regions[position] as Region;
      const n = region.vertices.length;
      if (!Number.isInteger(edge.edgeIndex) || edge.edgeIndex < 0 || edge.edgeIndex >= n) continue;
      segmentId++;
      xml.open(2, 'BCPolygon', [
        ['ID', String(segmentId)],
        ['BC', escapeXml(conditionNames.get(condition) ?? condition.name)],
        ['units', 'mm'],
        ['PolygonID', String(position + 1)],
        ['EnclosureID', '0'],
        ['UFactorTag', escapeXml(condition.tag ?? '')],
        ['Emissivity', thmxNumber(isDefinedEmissivity(condition.emissivity) ? condition.emissivity : 0.9)],
        ['MaterialName', escapeXml(regionMaterialName(region) ?? '')],
        ['MaterialSide', 'Front'],
        ['IlluminatedSurface', 'FALSE'],
      ]);
      point(3, 0, region.vertices[edge.edgeIndex] as { x: number; y: number });
      point(3, 1, region.vertices[(edge.edgeIndex + 1) % n] as { x: number; y: number });
      xml.line(2, '</BCPolygon>');
    }
  }
  xml.line(1, '</Boundaries>');
  xml.line(0, `</${THMX_ROOT}>`);
  return xml.toString();
}
