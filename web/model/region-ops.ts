// Region commands of the editor. Each computes its geometry and new ids
// first, from the current project, then makes the change with patches,
// records it, adjusts the selection and notifies. A failure in the geometry
// therefore leaves the project exactly as it was.
import { builtInMaterials, getAvailableMaterials } from './material-library';
import { assertBooleanReady, intersectionPieces, unionVertices } from './boolean-geometry';
import type { CommandHost } from './command-host';
import { nextRegionId } from './ids';
import { produceChange, type Draft, type ProjectPatch, type Recipe } from './immutable';
import { polygonDifference, PolygonBooleanError } from './polygon-boolean';
import { ringToVertices, verticesToPolygon } from './polygon';
import type { Material, Point, Project, Region } from './project';

/** A deep copy of a region, with its own vertex list and children. */
export function copyRegion(region: Region): Region {
  const copy: Region = {
    id: region.id,
    name: region.name,
    materialId: region.materialId,
    vertices: region.vertices.map((v) => ({ x: v.x, y: v.y })),
    layerId: region.layerId,
  };
  if (region.children) copy.children = region.children.map(copyRegion);
  if (region.isMerged !== undefined) copy.isMerged = region.isMerged;
  return copy;
}

/**
 * The library record to copy into the project's materials when a region
 * takes a material the project does not hold yet; null when none is needed.
 */
export function materialToCopy(project: Project, materialId: string): Material | null {
  if (project.materials.some((m) => m.id === materialId)) return null;
  const found = getAvailableMaterials(project).find((m) => m.id === materialId);
  return found ? { ...found } : null;
}

function findRegion(project: Project, id: string): Region | undefined {
  return project.regions.find((r) => r.id === id);
}

function regionIndex(draft: Draft<Project>, id: string): number {
  return draft.regions.findIndex((r) => r.id === id);
}

/** Assigns a filtered list only when it lost an entry, so an idle change records nothing. */
export function keepOnly<T>(list: T[], keep: (item: T) => boolean): T[] {
  const kept = list.filter(keep);
  return kept.length === list.length ? list : kept;
}

/**
 * Takes the regions out together with every edge reference to them: a
 * reference left behind would point at whichever region later takes the id.
 */
function removeRegions(draft: Draft<Project>, ids: readonly string[]): void {
  draft.regions = keepOnly(draft.regions, (r) => !ids.includes(r.id));
  for (const bc of draft.boundaryConditions) {
    if (bc.edges.some((e) => ids.includes(e.regionId))) bc.edges = bc.edges.filter((e) => !ids.includes(e.regionId));
  }
}

/** Only finite coordinates enter the project: a file cannot hold any other. */
function checkFinite(vertices: readonly Point[]): void {
  if (!vertices.every((v) => Number.isFinite(v.x) && Number.isFinite(v.y)))
    throw new RangeError('A region vertex must have finite coordinates');
}

/**
 * Whether a gathered patch list may be shortened to one patch per path: only
 * whole-value replacements at paths none of which lies inside another.
 */
function replacementsOnDisjointPaths(patches: readonly ProjectPatch[]): boolean {
  if (!patches.every((p) => p.op === 'replace')) return false;
  const keys = [...new Set(patches.map((p) => JSON.stringify(p.path)))].map((k) => JSON.parse(k) as unknown[]);
  for (const a of keys) {
    for (const b of keys) {
      if (a !== b && a.length < b.length && a.every((key, i) => key === b[i])) return false;
    }
  }
  return true;
}

/** Keeps, per path, the patch that wins when the list is applied in order (the last one). */
function lastPerPath(patches: readonly ProjectPatch[]): ProjectPatch[] {
  const byPath = new Map<string, ProjectPatch>();
  for (const patch of patches) {
    const key = JSON.stringify(patch.path);
    byPath.delete(key);
    byPath.set(key, patch);
  }
  return [...byPath.values()];
}

/** A region as the messages name it. */
const named = (region: Region): string => `"${region.name}" (${region.id})`;

/**
 * Every piece of a minus b as an outline, or null when a piece keeps a hole
 * (b lies wholly inside a): a region is one outline and cannot hold one.
 */
function differenceOutlines(a: readonly Point[], b: readonly Point[]): Point[][] | null {
  const pieces = polygonDifference(verticesToPolygon(a), verticesToPolygon(b));
  if (pieces.some((piece) => piece.length > 1)) return null;
  return pieces
    .filter((piece) => piece[0] !== undefined && piece[0].length > 0)
    .map((piece) => ringToVertices(piece[0]!))
    .filter((vertices) => vertices.length >= 3);
}

function holeRefusal(outer: Region, inner: Region, command: string): PolygonBooleanError {
  return new PolygonBooleanError(
    `Region ${named(inner)} lies wholly inside ${named(outer)}: ${command} would leave a hole in ${named(outer)}, ` +
      'and a region cannot hold one. Leave both as they are instead: where regions overlap, the one later ' +
      'in the list is calculated.',
  );
}

/** The same child records: the pieces one subtraction made all carry the region it cut. */
const sameChildren = (a: Region, b: Region): boolean =>
  a.children !== undefined && b.children !== undefined && JSON.stringify(a.children) === JSON.stringify(b.children);

/** a minus b, b minus a and a ∩ b; without an intersection, a and b as they are. */
function splitOutlines(a: Region, b: Region): { aOnly: Point[][]; bOnly: Point[][]; intersection: Point[][] } {
  const copy = (r: Region) => [r.vertices.map((v) => ({ x: v.x, y: v.y }))];
  const intersection = intersectionPieces(a.vertices, b.vertices);
  if (intersection.length === 0) return { aOnly: copy(a), bOnly: copy(b), intersection: [] };
  const aOnly = differenceOutlines(a.vertices, b.vertices);
  if (aOnly === null) throw holeRefusal(a, b, 'splitting them');
  const bOnly = differenceOutlines(b.vertices, a.vertices);
  if (bOnly === null) throw holeRefusal(b, a, 'splitting them');
  return { aOnly, bOnly, intersection };
}

export class RegionOps {
  /** Forward patches gathered since the move began, in the order made. */
  movePatches: ProjectPatch[] = [];
  /** The matching inverse patches, latest step first. */
  moveInversePatches: ProjectPatch[] = [];
  moveInProgress = false;

  constructor(private readonly editor: CommandHost) {}

  private record(recipe: Recipe<Project>): void {
    this.editor.updateProject(recipe);
  }

  addRegion(vertices: readonly Point[]): string {
    checkFinite(vertices);
    const project = this.editor.project;
    const id = nextRegionId();
    const layer = project.layers.find((l) => l.id === project.activeLayerId);
    const materialId = layer?.materialId || builtInMaterials[0]!.id;
    const material = materialToCopy(project, materialId);
    const name = `Region ${project.regions.length + 1}`;
    this.record((draft) => {
      draft.regions.push({
        id,
        name,
        materialId,
        vertices: vertices.map((v) => ({ x: v.x, y: v.y })),
        layerId: draft.activeLayerId,
      });
      if (material) draft.materials.push(material);
    });
    this.editor.selectRegion(id);
    this.editor.notifyChange();
    return id;
  }

  deleteRegion(id: string): void {
    this.deleteRegions([id]);
  }

  /**
   * Removes the regions and their edge assignments in one undo step; ids not
   * in the project are ignored. A condition goes with them only when this
   * deletion took its last edge: one that had none yet (a preset just added)
   * is the user's and stays.
   */
  deleteRegions(ids: readonly string[]): void {
    const gone = new Set(ids);
    this.record((draft) => {
      draft.regions = keepOnly(draft.regions, (r) => !gone.has(r.id));
      const emptied = new Set<string>();
      for (const bc of draft.boundaryConditions) {
        if (!bc.edges.some((e) => gone.has(e.regionId))) continue;
        bc.edges = bc.edges.filter((e) => !gone.has(e.regionId));
        if (bc.edges.length === 0) emptied.add(bc.id);
      }
      draft.boundaryConditions = keepOnly(draft.boundaryConditions, (bc) => !emptied.has(bc.id));
    });
    for (const id of ids) this.editor.removeFromSelection(id);
    this.editor.notifyChange();
  }

  /**
   * Makes one step of a move without recording it: its patches join the
   * pending move, which `commitMove` records as a single undo step.
   */
  gatherMoveStep(recipe: Recipe<Project>): void {
    const { next, patches, inversePatches } = produceChange(this.editor.project, recipe);
    this.editor.setProjectUnrecorded(next);
    this.movePatches.push(...patches);
    this.moveInversePatches.unshift(...inversePatches);
    this.moveInProgress = true;
  }

  /** Shifts a region's vertices; the vertex list is replaced whole, so each step is one small patch. */
  moveRegion(id: string, dx: number, dy: number): void {
    const regions = this.editor.project.regions;
    const index = regions.findIndex((r) => r.id === id);
    // Shifted from the frozen list, not through the working copy: reading
    // thousands of vertices through the draft would cost a proxy each.
    const moves = Number.isFinite(dx) && Number.isFinite(dy) && (dx !== 0 || dy !== 0);
    const moved = index >= 0 && moves ? regions[index]!.vertices.map((v) => ({ x: v.x + dx, y: v.y + dy })) : null;
    this.gatherMoveStep((draft) => {
      if (moved) draft.regions[index]!.vertices = moved;
    });
  }

  commitMove(): void {
    if (!this.moveInProgress) return;
    let forward = this.movePatches;
    let inverse = this.moveInversePatches;
    // A drag replaces the same vertex lists on every pointer move; the step
    // needs only the final lists forward and the original ones back.
    if (replacementsOnDisjointPaths(forward) && replacementsOnDisjointPaths(inverse)) {
      forward = lastPerPath(forward);
      inverse = lastPerPath(inverse);
    }
    this.discardPendingMove();
    if (forward.length > 0) this.editor.undoRedo.pushPatches(forward, inverse);
    this.editor.notifyChange();
  }

  /** Forgets a pending move whose project has been replaced. */
  discardPendingMove(): void {
    this.movePatches = [];
    this.moveInversePatches = [];
    this.moveInProgress = false;
  }

  /** Both regions of a boolean operation, checked ready; null when either is gone. */
  private booleanOperands(idA: string, idB: string): [Region, Region] | null {
    const project = this.editor.project;
    const a = findRegion(project, idA);
    const b = findRegion(project, idB);
    if (!a || !b) return null;
    assertBooleanReady(a);
    assertBooleanReady(b);
    return [a, b];
  }

  mergeRegions(idA: string, idB: string): void {
    const operands = this.booleanOperands(idA, idB);
    if (!operands) return;
    const [a, b] = operands;
    const vertices = unionVertices(a.vertices, b.vertices);
    const id = nextRegionId();
    this.record((draft) => {
      removeRegions(draft, [idA, idB]);
      draft.regions.push({
        id,
        name: `${a.name} + ${b.name}`,
        materialId: a.materialId,
        vertices,
        layerId: a.layerId,
        children: [copyRegion(a), copyRegion(b)],
        isMerged: true,
      });
    });
    this.editor.selectRegion(id);
    this.editor.notifyChange();
  }

  /**
   * Replaces A by A minus B; B stays. A cut that falls apart keeps every
   * piece as a region of its own, and each carries A as its child, so that
   * Unmerge of any of them brings back A and takes every piece away. A B
   * covering A wholly leaves A's outline; a B wholly inside A is refused
   * (the hole could not be kept), with the project as it was.
   */
  subtractRegions(idA: string, idB: string): void {
    const operands = this.booleanOperands(idA, idB);
    if (!operands) return;
    const [a, b] = operands;
    const outlines = differenceOutlines(a.vertices, b.vertices);
    if (outlines === null) throw holeRefusal(a, b, 'subtracting it');
    const pieces = outlines.length > 0 ? outlines : [a.vertices.map((v) => ({ x: v.x, y: v.y }))];
    const ids = pieces.map(() => nextRegionId());
    const name = `${a.name} - ${b.name}`;
    this.record((draft) => {
      removeRegions(draft, [idA]);
      pieces.forEach((vertices, i) => {
        draft.regions.push({
          id: ids[i]!,
          name,
          materialId: a.materialId,
          vertices,
          layerId: a.layerId,
          children: [copyRegion(a)],
          isMerged: true,
        });
      });
    });
    this.editor.selectRegion(ids[0]!);
    this.editor.notifyChange();
  }

  unmergeRegion(id: string): void {
    const region = findRegion(this.editor.project, id);
    if (!region || region.isMerged !== true || !region.children || region.children.length === 0) return;
    const children = region.children.map((child) => ({ ...copyRegion(child), id: nextRegionId() }));
    // Every piece of the same operation goes: left behind, it would lie over the region brought back.
    const pieces = this.editor.project.regions
      .filter((r) => r.id === id || (r.isMerged === true && sameChildren(r, region)))
      .map((r) => r.id);
    this.record((draft) => {
      removeRegions(draft, pieces);
      draft.regions.push(...children);
    });
    this.editor.selectRegion(null);
    this.editor.notifyChange();
  }

  /**
   * Replaces A and B by A minus B, B minus A and their intersection, every
   * piece of each kept as a region of its own; the pieces never overlap.
   * One region wholly inside the other is refused, as the outer piece would
   * need a hole.
   */
  splitRegions(idA: string, idB: string): void {
    const operands = this.booleanOperands(idA, idB);
    if (!operands) return;
    const [a, b] = operands;
    const split = splitOutlines(a, b);
    const made: Region[] = [];
    const add = (vertices: Point[], source: Region, name: string): void => {
      if (vertices.length < 3) return;
      made.push({ id: nextRegionId(), name, materialId: source.materialId, vertices, layerId: source.layerId });
    };
    for (const v of split.aOnly) add(v, a, a.name);
    for (const v of split.bOnly) add(v, b, b.name);
    for (const v of split.intersection) add(v, a, `${a.name} ∩ ${b.name}`);
    this.record((draft) => {
      removeRegions(draft, [idA, idB]);
      draft.regions.push(...made);
    });
    this.editor.selectRegion(null);
    this.editor.notifyChange();
  }

  setMaterial(regionId: string, materialId: string): void {
    const project = this.editor.project;
    if (findRegion(project, regionId)) {
      const material = materialToCopy(project, materialId);
      this.record((draft) => {
        const region = draft.regions[regionIndex(draft, regionId)]!;
        region.materialId = materialId;
        if (material) draft.materials.push(material);
      });
    }
    this.editor.notifyChange();
  }
}
