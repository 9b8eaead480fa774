// Curves of a DXF drawing as points: circles, arcs and polyline bulges are
// divided into straight pieces, 32 to a full turn.
import type { Point } from '../model/project';

/** Segments of a full turn; arcs and bulges take their share of it. */
export const SEGMENTS_PER_TURN = 32;

const TURN = 2 * Math.PI;

/** An angle in degrees within [0, 360): the remainder is exact, so a huge angle costs no more than a small one. */
export function reduceDegrees(degrees: number): number {
  const reduced = degrees % 360;
  return reduced < 0 ? reduced + 360 : reduced;
}

/**
 * The points strictly between p1 and p2 on the arc a bulge describes: the
 * included angle is 4 atan(bulge), counter-clockwise when the bulge is positive.
 */
export function bulgePoints(p1: Point, p2: Point, bulge: number): Point[] {
  const angle = 4 * Math.atan(bulge);
  const chord = Math.hypot(p2.x - p1.x, p2.y - p1.y);
  if (chord === 0 || angle === 0) return [];
  const ux = (p2.x - p1.x) / chord;
  const uy = (p2.y - p1.y) / chord;
  const offset = chord / 2 / Math.tan(angle / 2);
  const cx = (p1.x + p2.x) / 2 - uy * offset;
  const cy = (p1.y + p2.y) / 2 + ux * offset;
  const radius = Math.hypot(p1.x - cx, p1.y - cy);
  const start = Math.atan2(p1.y - cy, p1.x - cx);
  const count = Math.max(1, Math.ceil((Math.abs(angle) / TURN) * SEGMENTS_PER_TURN));
  const points: Point[] = [];
  for (let k = 1; k < count; k++) {
    const a = start + (angle * k) / count;
    points.push({ x: cx + radius * Math.cos(a), y: cy + radius * Math.sin(a) });
  }
  return points;
}

/** A circle as 32 points, counter-clockwise from its +x side. */
export function circlePoints(cx: number, cy: number, radius: number): Point[] {
  const points: Point[] = [];
  for (let j = 0; j < SEGMENTS_PER_TURN; j++) {
    const angle = (TURN * j) / SEGMENTS_PER_TURN;
    points.push({ x: cx + radius * Math.cos(angle), y: cy + radius * Math.sin(angle) });
  }
  return points;
}

/**
 * An arc as a chain of points from its start angle counter-clockwise to its
 * end angle (degrees): at least 8 pieces, a full turn when the end does not
 * lie past the start.
 */
export function arcPoints(cx: number, cy: number, radius: number, startDegrees: number, endDegrees: number): Point[] {
  const start = (reduceDegrees(startDegrees) * Math.PI) / 180;
  let end = (reduceDegrees(endDegrees) * Math.PI) / 180;
  if (end <= start) end += TURN;
  const count = Math.max(8, Math.round((SEGMENTS_PER_TURN * (end - start)) / TURN));
  const step = (end - start) / count;
  const points: Point[] = [];
  for (let j = 0; j <= count; j++) {
    const angle = start + j * step;
    points.push({ x: cx + radius * Math.cos(angle), y: cy + radius * Math.sin(angle) });
  }
  return points;
}
