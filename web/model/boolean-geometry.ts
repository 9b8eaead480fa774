// The outlines the region commands make from two regions' vertex lists.
// Regions hold no holes, so only outer rings are kept.
import { polygonDifference, polygonIntersection, polygonUnion, PolygonBooleanError } from './polygon-boolean';
import { findSelfCrossing, ringToVertices, verticesToPolygon, type RingPolygon } from './polygon';
import type { Point, Region } from './project';

function copyVertices(vertices: readonly Readonly<Point>[]): Point[] {
  return vertices.map((v) => ({ x: v.x, y: v.y }));
}

function outerRings(pieces: readonly RingPolygon[]): Point[][] {
  return pieces
    .filter((piece) => piece[0] !== undefined && piece[0].length > 0)
    .map((piece) => ringToVertices(piece[0]!))
    .filter((vertices) => vertices.length >= 3);
}

/**
 * Refuses a region whose outline crosses itself: the Boolean facility would
 * read it as several pieces and the command would quietly drop some of them.
 */
export function assertBooleanReady(region: Pick<Region, 'id' | 'name' | 'vertices'>): void {
  const crossing = findSelfCrossing(region.vertices);
  if (crossing) {
    throw new PolygonBooleanError(
      `Region "${region.name}" (${region.id}) crosses itself (edges ${crossing[0]} and ${crossing[1]}); ` +
        'fix its outline before combining it',
    );
  }
}

/** The outer ring of the union's first piece; a's vertices when that has fewer than three. */
export function unionVertices(a: readonly Point[], b: readonly Point[]): Point[] {
  const first = outerRings(polygonUnion(verticesToPolygon(a), verticesToPolygon(b)))[0];
  return first ?? copyVertices(a);
}

/**
 * Every piece of a minus b, by outer ring in piece order; a's vertices alone
 * when nothing of three or more vertices remains (b covering a wholly).
 */
export function differencePieces(a: readonly Point[], b: readonly Point[]): Point[][] {
  const pieces = outerRings(polygonDifference(verticesToPolygon(a), verticesToPolygon(b)));
  return pieces.length > 0 ? pieces : [copyVertices(a)];
}

/** Every piece of a ∩ b by outer ring; empty when they do not overlap. */
export function intersectionPieces(a: readonly Point[], b: readonly Point[]): Point[][] {
  return outerRings(polygonIntersection(verticesToPolygon(a), verticesToPolygon(b)));
}

export interface SplitOutlines {
  aOnly: Point[][];
  bOnly: Point[][];
  intersection: Point[][];
}

/** a minus b, b minus a and a ∩ b; without an intersection, a and b as they are. */
export function splitVertices(a: readonly Point[], b: readonly Point[]): SplitOutlines {
  const intersection = intersectionPieces(a, b);
  if (intersection.length === 0) {
    return { aOnly: [copyVertices(a)], bOnly: [copyVertices(b)], intersection: [] };
  }
  return { aOnly: differencePieces(a, b), bOnly: differencePieces(b, a), intersection };
}
