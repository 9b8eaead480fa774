/**
 * The select tool: picks regions by click, Shift-click and box, cycles
 * through overlapping regions with Tab, drags selected regions, single
 * vertices and single edges (each drag one undo step), and on the boundary
 * tab hands edge clicks and boxes to the active boundary condition.
 *
 * Hit tests use the raw pointer: the snapped point may lie on a neighbour.
 * Only regions on visible layers can be reached.
 */
import type { Editor } from '../../model/editor';
import type { CanvasTool, SnapExclusion, ToolContext } from '../../model/editor-seams';
import type { Point, Region } from '../../model/project';
import { canvasOrigin } from './canvas-origin';
import {
  boxOf,
  edgesWithMidpointInBox,
  hitEdge,
  hitVertex,
  regionInsideBox,
  regionsUnderPoint,
  regionTouchesBox,
} from './hit-tests';
import { pointerOf } from './polygon-tool';
import { reachableRegions } from '../../model/reachable-regions';
import { RegionMenu } from './region-menu';
import { renderSelectOverlay, type BoxDirection, type VertexRef } from './select-overlay';

export type { BoxDirection, VertexRef };

/** Tab candidates are forgotten once the pointer moves farther than this from their press, pixels. */
const CYCLE_FORGET_PX = 5;
/** A box smaller than this in both directions (mm) selects nothing. */
const MIN_BOX = 0.5;

export class SelectTool implements CanvasTool {
  readonly name = 'select';

  dragging = false;
  dragStart: Point = { x: 0, y: 0 };
  vertexDragging = false;
  editingVertexIndex = -1;
  editingRegionId: string | null = null;
  edgeDragging = false;
  editingEdgeIndex = -1;
  hoveredVertex: VertexRef | null = null;
  hoveredEdge: VertexRef | null = null;
  boxSelecting = false;
  boxStart: Point = { x: 0, y: 0 };
  boxEnd: Point = { x: 0, y: 0 };
  boxDirection: BoxDirection = 'left-to-right';
  boxShift = false;
  overlapCandidates: string[] = [];
  cycleIndex = 0;
  lastCyclePos: Point = { x: 0, y: 0 };
  menu: RegionMenu | null = null;

  constructor(private readonly editor: Editor) {}

  private get regions(): readonly Region[] {
    return reachableRegions(this.editor.project);
  }

  private selectedReachable(): Region[] {
    const ids = this.editor.selection.getSelectedRegionIds();
    return this.regions.filter((r) => ids.has(r.id));
  }

  /** Edge clicks and boxes assign only on the boundary tab, and only to a condition of this project. */
  private assigningEdges(): boolean {
    const id = this.editor.activeBcId;
    return (
      this.editor.activeTab === 'boundary' &&
      id !== null &&
      this.editor.project.boundaryConditions.some((bc) => bc.id === id)
    );
  }

  onMouseDown(context: ToolContext, button: number): void {
    this.closeMenu();
    const raw = context.worldPos;
    if (button === 2) {
      const under = regionsUnderPoint(this.regions, raw);
      if (under.length > 1) this.openMenu(under, context.screenPos);
      return;
    }
    if (button !== 0) return;
    const p = pointerOf(context);
    const zoom = this.editor.viewport.zoom;

    for (const region of this.selectedReachable()) {
      const index = hitVertex(region, raw, zoom);
      if (index >= 0) {
        this.vertexDragging = true;
        this.editingRegionId = region.id;
        this.editingVertexIndex = index;
        this.dragStart = p;
        return;
      }
    }

    const edge = hitEdge(this.regions, raw, zoom);
    if (edge) {
      const selected = this.editor.selection.getSelectedRegionIds().has(edge.regionId);
      if (selected && this.editor.activeTab === 'geometry') {
        this.edgeDragging = true;
        this.editingRegionId = edge.regionId;
        this.editingEdgeIndex = edge.edgeIndex;
        this.dragStart = p;
        return;
      }
      if (this.assigningEdges()) {
        this.editor.fireEdgeClick(edge.regionId, edge.edgeIndex, context.shiftKey);
        return;
      }
      // Nothing to assign to: the press selects, so thin regions stay selectable.
    }

    const under = regionsUnderPoint(this.regions, raw);
    if (under.length > 0) {
      this.overlapCandidates = under.map((r) => r.id);
      this.cycleIndex = 0;
      this.lastCyclePos = { x: raw.x, y: raw.y };
      const first = under[0]!.id;
      if (context.shiftKey) this.editor.toggleSelection(first);
      else this.editor.selectRegion(first);
      this.dragging = true;
      this.dragStart = p;
      return;
    }

    this.overlapCandidates = [];
    if (!context.shiftKey) this.editor.selection.clearSelection();
    this.boxSelecting = true;
    this.boxShift = context.shiftKey;
    this.boxStart = { x: raw.x, y: raw.y };
    this.boxEnd = { x: raw.x, y: raw.y };
    this.boxDirection = 'left-to-right';
  }

  onMouseMove(context: ToolContext): void {
    const p = pointerOf(context);
    const regionOps = this.editor.regionOps;
    if (this.vertexDragging) {
      const index = this.editor.project.regions.findIndex((r) => r.id === this.editingRegionId);
      const k = this.editingVertexIndex;
      if (index >= 0) {
        regionOps.gatherMoveStep((draft) => {
          const vertices = draft.regions[index]!.vertices;
          if (k < vertices.length) vertices[k] = { x: p.x, y: p.y };
        });
      }
      return;
    }
    if (this.edgeDragging) {
      const dx = p.x - this.dragStart.x;
      const dy = p.y - this.dragStart.y;
      const index = this.editor.project.regions.findIndex((r) => r.id === this.editingRegionId);
      const k = this.editingEdgeIndex;
      if (index >= 0 && (dx !== 0 || dy !== 0)) {
        regionOps.gatherMoveStep((draft) => {
          const vertices = draft.regions[index]!.vertices;
          const n = vertices.length;
          if (k >= n) return;
          for (const i of [k, (k + 1) % n]) vertices[i] = { x: vertices[i]!.x + dx, y: vertices[i]!.y + dy };
        });
      }
      this.dragStart = p;
      return;
    }
    if (this.dragging) {
      const dx = p.x - this.dragStart.x;
      const dy = p.y - this.dragStart.y;
      if (dx !== 0 || dy !== 0) {
        for (const region of this.selectedReachable()) this.editor.moveRegion(region.id, dx, dy);
      }
      this.dragStart = p;
      return;
    }
    const raw = context.worldPos;
    if (this.boxSelecting) {
      this.boxEnd = { x: raw.x, y: raw.y };
      this.boxDirection = this.boxEnd.x >= this.boxStart.x ? 'left-to-right' : 'right-to-left';
      return;
    }
    this.hover(raw);
  }

  private hover(raw: Point): void {
    const zoom = this.editor.viewport.zoom;
    if (this.overlapCandidates.length > 0) {
      const moved = Math.hypot(raw.x - this.lastCyclePos.x, raw.y - this.lastCyclePos.y) * zoom;
      if (moved > CYCLE_FORGET_PX) this.overlapCandidates = [];
    }
    this.editor.overlapCount = regionsUnderPoint(this.regions, raw).length;
    this.hoveredVertex = null;
    this.hoveredEdge = null;
    const selected = this.selectedReachable();
    for (const region of selected) {
      const index = hitVertex(region, raw, zoom);
      if (index >= 0) {
        this.hoveredVertex = { regionId: region.id, index };
        return;
      }
    }
    if (this.editor.activeTab !== 'geometry') return;
    const edge = hitEdge(selected, raw, zoom);
    if (edge) this.hoveredEdge = { regionId: edge.regionId, index: edge.edgeIndex };
  }

  onMouseUp(): void {
    if (this.vertexDragging || this.edgeDragging || this.dragging) {
      this.endDrags();
      this.editor.commitMove();
      return;
    }
    if (!this.boxSelecting) return;
    this.boxSelecting = false;
    const box = boxOf(this.boxStart, this.boxEnd);
    if (box.maxX - box.minX < MIN_BOX && box.maxY - box.minY < MIN_BOX) return;
    if (this.assigningEdges()) {
      this.editor.fireEdgeBox(edgesWithMidpointInBox(this.regions, box));
      return;
    }
    const selection = this.editor.selection;
    if (!this.boxShift) selection.clearSelection();
    const takes = this.boxDirection === 'left-to-right' ? regionInsideBox : regionTouchesBox;
    for (const region of this.regions) {
      if (takes(region, box)) this.editor.addToSelection(region.id);
    }
  }

  onKeyDown(key: string): void {
    if (key !== 'Tab' || this.overlapCandidates.length < 2) return;
    this.cycleIndex = (this.cycleIndex + 1) % this.overlapCandidates.length;
    this.editor.selectRegion(this.overlapCandidates[this.cycleIndex]!);
  }

  /** What the drag in progress moves, so the pointer does not snap to it. */
  getSnapExclusion(): SnapExclusion | null {
    const regionId = this.editingRegionId;
    if (this.vertexDragging && regionId !== null) {
      return { vertices: { regionId, indices: new Set([this.editingVertexIndex]) } };
    }
    if (this.edgeDragging && regionId !== null) {
      const n = this.editor.project.regions.find((r) => r.id === regionId)?.vertices.length ?? 0;
      const k = this.editingEdgeIndex;
      return { vertices: { regionId, indices: new Set(n > 0 ? [k, (k + 1) % n] : [k]) } };
    }
    if (this.dragging) return { regionIds: new Set(this.editor.selection.getSelectedRegionIds()) };
    return null;
  }

  private endDrags(): void {
    this.dragging = false;
    this.vertexDragging = false;
    this.edgeDragging = false;
    this.editingRegionId = null;
    this.editingVertexIndex = -1;
    this.editingEdgeIndex = -1;
  }

  reset(): void {
    // A drag cut short by a change of tool keeps what it moved, as one undo step.
    if (this.dragging || this.vertexDragging || this.edgeDragging) this.editor.commitMove();
    this.endDrags();
    this.boxSelecting = false;
    this.hoveredVertex = null;
    this.hoveredEdge = null;
    this.overlapCandidates = [];
    this.cycleIndex = 0;
    this.closeMenu();
  }

  private openMenu(regions: readonly Region[], screen: Point): void {
    const origin = canvasOrigin(this.editor);
    this.menu = new RegionMenu(this.editor.project, regions, origin.left + screen.x, origin.top + screen.y, (id) =>
      this.editor.selectRegion(id),
    );
  }

  private closeMenu(): void {
    this.menu?.close();
    this.menu = null;
  }

  render(ctx: CanvasRenderingContext2D): void {
    renderSelectOverlay(ctx, this.editor, this);
  }
}
