// Keeps each viewport's raster while nothing it is drawn from has changed.
// The project and the results are immutable values, so "unchanged" is the
// same objects; a frame that finds them all the same reuses the pixels.
import type { SheetViewport } from '../model/sheet-model';
import type { RasterSource } from './viewport-raster';

interface Entry {
  deps: readonly unknown[];
  canvas: HTMLCanvasElement;
  lastUsed: number;
}

/** Pixels kept over all cached rasters before the least recently used go. */
const CACHE_PIXEL_BUDGET = 48_000_000;

function sameDeps(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((value, i) => value === b[i]);
}

/**
 * A raster made for a somewhat different size still serves: it is twice the
 * screen's resolution to begin with, and zooming would otherwise draw every
 * viewport afresh on every wheel step.
 */
const MIN_SHARPNESS = 0.75;
const MAX_OVERSIZE = 1.5;

function closeEnough(canvas: HTMLCanvasElement, width: number, height: number): boolean {
  const fits = (have: number, want: number): boolean => have >= MIN_SHARPNESS * want && have <= MAX_OVERSIZE * want;
  return fits(canvas.width, width) && fits(canvas.height, height);
}

export class RasterCache {
  private readonly entries = new Map<string, Entry>();
  private clock = 0;

  constructor(private readonly makeCanvas: () => HTMLCanvasElement = () => document.createElement('canvas')) {}

  /** The raster of the viewport at this size, drawn by `draw` only when something it depends on changed. */
  get(
    key: string,
    vp: SheetViewport,
    source: RasterSource,
    width: number,
    height: number,
    draw: (ctx: CanvasRenderingContext2D) => void,
  ): HTMLCanvasElement | null {
    const { project } = source;
    // Where the viewport sits on the paper does not change its picture: a
    // viewport dragged across the sheet keeps its raster.
    const deps = [
      vp.width,
      vp.height,
      vp.modelCenter.x,
      vp.modelCenter.y,
      vp.modelScale,
      vp.showGeometry,
      vp.showMaterialFills,
      vp.showMesh,
      vp.showTemperatureMap,
      vp.showIsotherms,
      vp.showBCs,
      source.results,
      source.geometryRenderer,
      project.regions,
      project.materials,
      project.boundaryConditions,
      project.layers,
      project.resultsDisplay,
    ];
    this.clock += 1;
    let entry = this.entries.get(key);
    if (entry && sameDeps(entry.deps, deps) && closeEnough(entry.canvas, width, height)) {
      entry.lastUsed = this.clock;
      return entry.canvas;
    }
    const canvas = entry?.canvas ?? this.makeCanvas();
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    if (!ctx) {
      this.entries.delete(key);
      return null;
    }
    draw(ctx);
    entry = { deps, canvas, lastUsed: this.clock };
    this.entries.set(key, entry);
    this.evict(key);
    return canvas;
  }

  private evict(keep: string): void {
    let total = 0;
    for (const entry of this.entries.values()) total += entry.canvas.width * entry.canvas.height;
    if (total <= CACHE_PIXEL_BUDGET) return;
    const oldestFirst = [...this.entries].sort((a, b) => a[1].lastUsed - b[1].lastUsed);
    for (const [key, entry] of oldestFirst) {
      if (total <= CACHE_PIXEL_BUDGET) break;
      if (key === keep) continue;
      total -= entry.canvas.width * entry.canvas.height;
      // Releases the backing store at once rather than at the next collection.
      entry.canvas.width = 0;
      entry.canvas.height = 0;
      this.entries.delete(key);
    }
  }
}
