// Commands on groups (regions and conditions brought in together by import
// as group).
import type { CommandHost } from './command-host';
import { polygonBounds } from './polygon';
import type { Group, Point } from './project';
import { keepOnly, type RegionOps } from './region-ops';

/** How far a group's pick box reaches beyond its regions, mm. */
export const GROUP_PICK_MARGIN_MM = 4;

export class GroupOps {
  constructor(
    private readonly editor: CommandHost,
    private readonly regionOps: RegionOps,
  ) {}

  private group(id: string): Group | undefined {
    return this.editor.project.groups.find((g) => g.id === id);
  }

  /** The first group whose member box, grown by 4 mm, contains the point (edges included). */
  findGroupAtPoint(point: Point): Group | null {
    const project = this.editor.project;
    for (const group of project.groups) {
      const members = new Set(group.regionIds);
      const vertices = project.regions
        .filter((r) => members.has(r.id) && r.vertices.length >= 3)
        .flatMap((r) => r.vertices);
      if (vertices.length === 0) continue;
      const box = polygonBounds(vertices);
      if (
        point.x >= box.minX - GROUP_PICK_MARGIN_MM &&
        point.x <= box.maxX + GROUP_PICK_MARGIN_MM &&
        point.y >= box.minY - GROUP_PICK_MARGIN_MM &&
        point.y <= box.maxY + GROUP_PICK_MARGIN_MM
      ) {
        return group;
      }
    }
    return null;
  }

  selectGroup(id: string): void {
    const group = this.group(id);
    if (!group) return;
    this.editor.selection.clearSelection();
    for (const regionId of group.regionIds) this.editor.addToSelection(regionId);
  }

  /**
   * Moves the members and the group's origin as parts of the pending move, so
   * the next `commitMove` records them as one step and undo restores both.
   */
  moveGroup(id: string, dx: number, dy: number): void {
    const group = this.group(id);
    if (!group || !Number.isFinite(dx) || !Number.isFinite(dy)) return;
    for (const regionId of group.regionIds) this.regionOps.moveRegion(regionId, dx, dy);
    this.regionOps.gatherMoveStep((draft) => {
      const target = draft.groups.find((g) => g.id === id);
      if (!target || (dx === 0 && dy === 0)) return;
      target.origin = { x: target.origin.x + dx, y: target.origin.y + dy };
    });
  }

  deleteGroup(id: string): void {
    this.editor.updateProject((draft) => {
      const group = draft.groups.find((g) => g.id === id);
      if (!group) return;
      const members = new Set(group.regionIds);
      const ownConditions = new Set(group.bcIds);
      draft.regions = keepOnly(draft.regions, (r) => !members.has(r.id));
      draft.boundaryConditions = keepOnly(draft.boundaryConditions, (bc) => !ownConditions.has(bc.id));
      for (const bc of draft.boundaryConditions) {
        if (bc.edges.some((e) => members.has(e.regionId))) bc.edges = bc.edges.filter((e) => !members.has(e.regionId));
      }
      draft.boundaryConditions = keepOnly(draft.boundaryConditions, (bc) => bc.edges.length > 0);
      draft.groups = draft.groups.filter((g) => g.id !== id);
    });
    this.editor.groupResults.delete(id);
    this.editor.selection.clearSelection();
    this.editor.notifyChange();
  }

  /** Removes the group record only; its regions and conditions stay. */
  ungroupGroup(id: string): void {
    this.editor.updateProject((draft) => {
      if (draft.groups.some((g) => g.id === id)) draft.groups = draft.groups.filter((g) => g.id !== id);
    });
    this.editor.groupResults.delete(id);
    this.editor.notifyChange();
  }
}
