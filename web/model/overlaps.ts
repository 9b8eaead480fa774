// The region overlap check: pairs of regions whose areas overlap by at least
// 0.1 mm², each with the overlap's whole area and its largest ring.
import { polygonIntersection, PolygonBooleanError } from './polygon-boolean';
import {
  boundsOverlap,
  polygonArea,
  polygonBounds,
  ringToVertices,
  verticesToPolygon,
  type Bounds,
  type RingPolygon,
} from './polygon';
import type { Point, Region } from './project';

export interface Overlap {
  /** Id of the earlier region of the pair in the input. */
  regionA: string;
  regionB: string;
  /** mm² */
  overlapArea: number;
  /** The largest ring of the overlap, without a repeated closing point. */
  overlapPolygon: Point[];
}

export const OVERLAP_AREA_THRESHOLD = 0.1;

interface Candidate {
  id: string;
  bounds: Bounds;
  polygon: RingPolygon;
}

function intersect(a: Candidate, b: Candidate): RingPolygon[] {
  try {
    return polygonIntersection(a.polygon, b.polygon);
  } catch (error) {
    // An outline without area, or with a coordinate that is no number, covers
    // nothing another region could share.
    if (error instanceof PolygonBooleanError) return [];
    throw error;
  }
}

/** Pure: pairs in the order of the first region, then the second. */
export function detectOverlaps(regions: readonly Pick<Region, 'id' | 'vertices'>[]): Overlap[] {
  const candidates: (Candidate | null)[] = regions.map((region) =>
    Array.isArray(region.vertices) && region.vertices.length >= 3
      ? { id: region.id, bounds: polygonBounds(region.vertices), polygon: verticesToPolygon(region.vertices) }
      : null,
  );
  const overlaps: Overlap[] = [];
  for (let i = 0; i < candidates.length; i++) {
    const a = candidates[i];
    if (!a) continue;
    for (let j = i + 1; j < candidates.length; j++) {
      const b = candidates[j];
      if (!b || !boundsOverlap(a.bounds, b.bounds)) continue;
      const pieces = intersect(a, b);
      if (pieces.length === 0) continue;
      let total = 0;
      let largest: Point[] = [];
      let largestArea = -1;
      for (const piece of pieces) {
        for (const ring of piece) {
          const points = ringToVertices(ring);
          if (points.length < 3) continue;
          const area = polygonArea(points);
          total += area;
          if (area > largestArea) {
            largestArea = area;
            largest = points;
          }
        }
      }
      if (total >= OVERLAP_AREA_THRESHOLD) {
        overlaps.push({ regionA: a.id, regionB: b.id, overlapArea: total, overlapPolygon: largest });
      }
    }
  }
  return overlaps;
}
