// Import as Group: the records of another model appended to the project,
// shifted to lie right of what is there, on the active layer, under new ids.
// Pure: the flow reads the file, this module works out what to append.
import { translate } from '../common/translate';
import { nextBcId, nextRegionId, timeStampedId } from '../model/ids';
import type { BoundaryCondition, Group, Material, Point, Project, Region } from '../model/project';
import { materialToCopy } from '../model/region-ops';

/** Space left between the model and what comes in, in mm. */
export const GROUP_GAP_MM = 50;

/** Where the imported model's smallest x lands: 0 in an empty project, else 50 mm right of the rightmost vertex. */
export function groupTargetX(project: Pick<Project, 'regions'>): number {
  let max = -Infinity;
  for (const region of project.regions) for (const v of region.vertices) if (v.x > max) max = v.x;
  return Number.isFinite(max) ? max + GROUP_GAP_MM : 0;
}

function smallestX(regions: readonly Pick<Region, 'vertices'>[]): number {
  let min = Infinity;
  for (const region of regions) for (const v of region.vertices) if (v.x < min) min = v.x;
  return Number.isFinite(min) ? min : 0;
}

/** The group's name: the file name without its last extension, then without a trailing ".korv". */
export function groupName(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  const stem = dot > 0 ? fileName.slice(0, dot) : fileName;
  return stem.replace(/\.korv$/i, '');
}

const sameMaterial = (a: Material, b: Material): boolean =>
  a.name === b.name && a.conductivity === b.conductivity && a.emissivity === b.emissivity && a.category === b.category;

/** An id not among `taken`: the id itself, else the id with "-2", "-3", ... */
function freeId(base: string, taken: ReadonlySet<string>): string {
  if (!taken.has(base)) return base;
  for (let n = 2; ; n++) if (!taken.has(`${base}-${n}`)) return `${base}-${n}`;
}

export interface GroupImport {
  materials: Material[];
  regions: Region[];
  conditions: BoundaryCondition[];
  /** The group record to append, or null when no region came in. */
  group: Group | null;
}

/**
 * Regions of a drawing (DXF): shifted, re-id'd, on the active layer, with
 * copies of the built-in materials they take that the project lacks; no
 * conditions come with them.
 */
export function planDrawingImport(
  project: Project,
  regions: readonly Region[],
  fileName: string,
  now: number = Date.now(),
): GroupImport {
  const materials: Material[] = [];
  for (const id of new Set(regions.map((r) => r.materialId))) {
    const material = materialToCopy(project, id);
    if (material) materials.push(material);
  }
  return finish(project, materials, shiftRegions(project, regions, new Map()), [], fileName, now);
}

/**
 * The regions moved right of the project. Refused when a moved vertex would
 * not be a finite number: such a project could be neither drawn nor saved.
 */
function shiftRegions(project: Project, regions: readonly Region[], newIds: Map<string, string>): Region[] {
  const shift = groupTargetX(project) - smallestX(regions);
  const reachable = regions.every((region) =>
    region.vertices.every((v) => Number.isFinite(v.x + shift) && Number.isFinite(v.y)),
  );
  if (!reachable) throw new Error(translate('files.groupOutOfReach'));
  return regions.map((region) => {
    const id = nextRegionId();
    newIds.set(region.id, id);
    return {
      id,
      name: region.name,
      materialId: region.materialId,
      vertices: region.vertices.map((v) => ({ x: v.x + shift, y: v.y })),
      layerId: project.activeLayerId,
    };
  });
}

/**
 * A read model (Korv or THMX): its materials the project lacks, its regions
 * and its conditions with at least one edge on an imported region. Nothing
 * else of the file comes in. A material whose id the project already uses for
 * a different material comes in under a new id, and its regions point at it,
 * so that no imported region changes its physics.
 */
export function planModelImport(
  project: Project,
  read: Project,
  fileName: string,
  now: number = Date.now(),
): GroupImport {
  const taken = new Set(project.materials.map((m) => m.id));
  const projectMaterials = new Map(project.materials.map((m) => [m.id, m]));
  const materialIds = new Map<string, string>();
  const materials: Material[] = [];
  for (const material of read.materials) {
    const existing = projectMaterials.get(material.id);
    if (existing && sameMaterial(existing, material)) continue;
    const id = existing ? freeId(material.id, taken) : material.id;
    if (taken.has(id)) continue;
    taken.add(id);
    materialIds.set(material.id, id);
    materials.push({ ...material, id });
  }
  const newIds = new Map<string, string>();
  const regions = shiftRegions(project, read.regions, newIds).map((r) => {
    const materialId = materialIds.get(r.materialId);
    return materialId ? { ...r, materialId } : r;
  });
  const conditions: BoundaryCondition[] = [];
  for (const condition of read.boundaryConditions) {
    const edges = condition.edges.flatMap((e) => {
      const regionId = newIds.get(e.regionId);
      return regionId ? [{ regionId, edgeIndex: e.edgeIndex }] : [];
    });
    if (edges.length === 0) continue;
    const { color: _color, ...rest } = condition;
    conditions.push({ ...rest, id: nextBcId(), edges });
  }
  return finish(project, materials, regions, conditions, fileName, now);
}

function finish(
  project: Project,
  materials: Material[],
  regions: Region[],
  conditions: BoundaryCondition[],
  fileName: string,
  now: number,
): GroupImport {
  const first: Point | undefined = regions[0]?.vertices[0];
  const group: Group | null =
    regions.length === 0
      ? null
      : {
          id: timeStampedId(
            'grp-',
            project.groups.map((g) => g.id),
            now,
          ),
          name: groupName(fileName),
          regionIds: regions.map((r) => r.id),
          bcIds: conditions.map((c) => c.id),
          origin: first ? { x: first.x, y: first.y } : { x: 0, y: 0 },
          sourceFile: fileName,
        };
  return { materials, regions, conditions, group };
}
