// Page-wide identifier counters of regions, boundary conditions and layers.
// They outlive every project the page holds: replacing the project leaves
// them alone, only reading a project file synchronises them.
import { idNumber } from './sheet-model';
import type { BoundaryCondition, Layer, Region } from './project';

let regionCounter = 1;
let bcCounter = 1;
// The four default layers use 1 to 4.
let layerCounter = 5;

export function nextRegionId(): string {
  return `r${regionCounter++}`;
}

export function nextBcId(): string {
  return `bc${bcCounter++}`;
}

export function nextLayerId(): string {
  return `layer-${layerCounter++}`;
}

const REGION_ID = /^r(\d+)$/;
const BC_ID = /^bc(\d+)$/;
const LAYER_ID = /^layer-(\d+)$/;

function maxIdNumber(ids: Iterable<unknown>, pattern: RegExp): number {
  let max = 0;
  for (const id of ids) {
    const n = idNumber(id, pattern);
    if (n !== null && n > max) max = n;
  }
  return max;
}

function* regionIdsWithChildren(regions: readonly Region[]): Generator<unknown> {
  for (const region of regions) {
    yield region.id;
    if (Array.isArray(region.children)) yield* regionIdsWithChildren(region.children);
  }
}

/** Sets (not raises) the counter to one above the largest id number in use, children included. */
export function syncRegionIdCounter(regions: readonly Region[]): void {
  regionCounter = maxIdNumber(regionIdsWithChildren(regions), REGION_ID) + 1;
}

export function syncBcIdCounter(conditions: readonly BoundaryCondition[]): void {
  bcCounter =
    maxIdNumber(
      conditions.map((c) => c.id),
      BC_ID,
    ) + 1;
}

export function syncLayerIdCounter(layers: readonly Layer[]): void {
  layerCounter =
    maxIdNumber(
      layers.map((l) => l.id),
      LAYER_ID,
    ) + 1;
}

/** "grp-", "psi-" or "custom-" followed by the time in milliseconds since 1970. */
export function timeStampedId(prefix: 'grp-' | 'psi-' | 'custom-', now: number = Date.now()): string {
  return `${prefix}${Math.floor(now)}`;
}
