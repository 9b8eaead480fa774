// Outlines the model's tests are drawn with.
import type { Point } from './project';

/** The w × h rectangle with its lower left corner at (x, y), counter-clockwise. */
export const rect = (x: number, y: number, w: number, h: number): Point[] => [
  { x, y },
  { x: x + w, y },
  { x: x + w, y: y + h },
  { x, y: y + h },
];

/** A U opening upwards, 30 × 20, its slot from x 12 to 20 down to y 5; a fresh copy on every call. */
export const uShape = (): Point[] => [
  { x: 0, y: 0 },
  { x: 30, y: 0 },
  { x: 30, y: 20 },
  { x: 20, y: 20 },
  { x: 20, y: 5 },
  { x: 12, y: 5 },
  { x: 12, y: 20 },
  { x: 0, y: 20 },
];
