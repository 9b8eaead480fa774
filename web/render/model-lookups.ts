/**
 * Lookups the model layers share, kept per immutable input: the hidden layer
 * ids per layer list, the materials regions are drawn with per material list
 * (a region's box is the pointer's one, ringBounds).
 */
import { getAvailableMaterials } from '../model/material-library';
import type { Layer, Material, Point } from '../model/project';
import type { ModelCamera } from '../model/editor-seams';

export interface Box {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

/** The model rectangle the camera shows, grown by `marginPx` screen pixels on every side. */
export function visibleBox(camera: ModelCamera, marginPx = 0): Box {
  const a = camera.screenToWorld(-marginPx, -marginPx);
  const b = camera.screenToWorld(camera.width + marginPx, camera.height + marginPx);
  return { minX: Math.min(a.x, b.x), minY: Math.min(a.y, b.y), maxX: Math.max(a.x, b.x), maxY: Math.max(a.y, b.y) };
}

export function boxesMeet(a: Box, b: Box): boolean {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

const hiddenByLayers = new WeakMap<object, ReadonlySet<string>>();

/** Ids of the layers that are switched off; a region on a layer not in the list is shown. */
export function hiddenLayerIds(layers: readonly Layer[]): ReadonlySet<string> {
  let hidden = hiddenByLayers.get(layers);
  if (!hidden) {
    hidden = new Set(layers.filter((l) => !l.visible).map((l) => l.id));
    hiddenByLayers.set(layers, hidden);
  }
  return hidden;
}

const availableByList = new WeakMap<object, readonly Material[]>();

/**
 * The materials a region can stand on, as the calculation looks them up: the
 * project's own, then the built-in library. A region on a library material
 * that the project does not list (every DXF import, many THMX imports) is
 * drawn in that material's colour, not its layer's.
 */
export function drawnMaterials(project: { readonly materials: readonly Material[] }): readonly Material[] {
  let available = availableByList.get(project.materials);
  if (!available) {
    available = getAvailableMaterials(project);
    availableByList.set(project.materials, available);
  }
  return available;
}

/** The mean of the vertices' screen positions. */
export function screenCentroid(camera: ModelCamera, vertices: readonly Point[]): Point {
  let x = 0;
  let y = 0;
  for (const v of vertices) {
    const s = camera.worldToScreen(v.x, v.y);
    x += s.x;
    y += s.y;
  }
  const n = vertices.length || 1;
  return { x: x / n, y: y / n };
}
