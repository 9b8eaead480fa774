/**
 * The camera of a model view: maps model millimetres (y up) to canvas pixels
 * (y down) and back, and holds zoom and pan. One canvas pixel is one CSS
 * pixel; the viewport knows no device-pixel ratio and draws nothing.
 */
import { pointListsBounds } from './polygon';

export interface ScreenPoint {
  x: number;
  y: number;
}

/** Anything with a vertex ring; the project's regions fit this shape. */
export interface VertexRing {
  vertices: ReadonlyArray<{ readonly x: number; readonly y: number }>;
}

export const MIN_ZOOM = 0.01;
export const MAX_ZOOM = 1000;
/** The fitted box fills at most 1/FIT_MARGIN of the canvas in each direction. */
const FIT_MARGIN = 1.2;
/** Extents below this (mm) count as no extent at all. */
const MIN_EXTENT = 1e-6;

export class Viewport {
  /** Model x shown at the canvas centre (mm). */
  offsetX = 0;
  /** Model y shown at the canvas centre (mm). */
  offsetY = 0;
  /** Canvas pixels per millimetre. */
  zoom = 1;
  /** Called after `zoomAt`, `resetZoom` and `zoomToFit`; one slot, set by the owner. */
  onZoomChange: (() => void) | undefined = undefined;
  /** Called after every change of what the camera shows (size, pan, zoom, fit); one slot, set by the owner. */
  onViewChange: (() => void) | undefined = undefined;

  private widthPx = 0;
  private heightPx = 0;

  get width(): number {
    return this.widthPx;
  }

  get height(): number {
    return this.heightPx;
  }

  /** Stores the canvas size; offsets and zoom stay, so the centre point stays centred. */
  resize(width: number, height: number): void {
    // A detached or collapsed element can report NaN or negative sizes; a
    // camera with such a size would turn every later transform into NaN.
    this.widthPx = Number.isFinite(width) && width > 0 ? width : 0;
    this.heightPx = Number.isFinite(height) && height > 0 ? height : 0;
    this.onViewChange?.();
  }

  worldToScreen(x: number, y: number): ScreenPoint {
    return {
      x: (x - this.offsetX) * this.zoom + this.widthPx / 2,
      y: -(y - this.offsetY) * this.zoom + this.heightPx / 2,
    };
  }

  screenToWorld(x: number, y: number): ScreenPoint {
    return {
      x: (x - this.widthPx / 2) / this.zoom + this.offsetX,
      y: -(y - this.heightPx / 2) / this.zoom + this.offsetY,
    };
  }

  /** Zooms by `factor` about the screen point (x, y), which keeps its model point. */
  zoomAt(x: number, y: number, factor: number): void {
    const before = this.screenToWorld(x, y);
    const next = this.zoom * factor;
    // A non-finite or non-positive factor (a wheel delta gone wrong) must not
    // leave the camera without a usable scale.
    if (Number.isFinite(next) && next > 0) {
      this.zoom = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, next));
    }
    const after = this.screenToWorld(x, y);
    this.offsetX += before.x - after.x;
    this.offsetY += before.y - after.y;
    this.onZoomChange?.();
    this.onViewChange?.();
  }

  /** Moves the picture with a pointer movement of (dx, dy) screen pixels. */
  pan(dx: number, dy: number): void {
    this.offsetX -= dx / this.zoom;
    this.offsetY += dy / this.zoom;
    this.onViewChange?.();
  }

  resetZoom(): void {
    this.zoom = 1;
    this.offsetX = 0;
    this.offsetY = 0;
    this.onZoomChange?.();
    this.onViewChange?.();
  }

  /** Frames the bounding box of every vertex of the given regions with a margin. */
  zoomToFit(regions: ReadonlyArray<VertexRing>): void {
    if (regions.length === 0) return;
    const { minX, minY, maxX, maxY } = pointListsBounds(regions.map((region) => region.vertices));
    if (!(maxX >= minX && maxY >= minY)) return; // no vertex at all
    const w = maxX - minX;
    const h = maxY - minY;
    if (w < MIN_EXTENT && h < MIN_EXTENT) return;

    const zoomX = w >= MIN_EXTENT ? this.widthPx / (w * FIT_MARGIN) : Infinity;
    const zoomY = h >= MIN_EXTENT ? this.heightPx / (h * FIT_MARGIN) : Infinity;
    const fitted = Math.min(zoomX, zoomY);
    // A canvas of size 0 (not laid out yet, or hidden) would give zoom 0 and
    // every later screenToWorld a division by zero; keep the old scale then
    // and only centre the box.
    if (Number.isFinite(fitted) && fitted > 0) this.zoom = fitted;
    this.offsetX = (minX + maxX) / 2;
    this.offsetY = (minY + maxY) / 2;
    this.onZoomChange?.();
    this.onViewChange?.();
  }
}
