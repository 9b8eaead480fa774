// Outlines the model's tests are drawn with, the conditions on their edges,
// and a material of the user's own.
import type { BoundaryCondition, BoundaryTag, Material, Point } from './project';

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

/** A convective condition named after its tag (emissivity 0.9) on the given edges of region r1. */
export function convectiveOnR1(
  id: string,
  tag: BoundaryTag,
  temperature: number,
  filmCoefficient: number,
  ...edgeIndices: number[]
): BoundaryCondition {
  return {
    id,
    name: tag,
    type: 'convective',
    temperature,
    filmCoefficient,
    emissivity: 0.9,
    tag,
    edges: edgeIndices.map((edgeIndex) => ({ regionId: 'r1', edgeIndex })),
  };
}

/** An interior film at 20 °C on edge 1 of r1 and an exterior one at −10 °C on edge 3. */
export const interiorAndExteriorOnR1 = (): BoundaryCondition[] => [
  convectiveOnR1('bc1', 'interior', 20, 7.69, 1),
  convectiveOnR1('bc2', 'exterior', -10, 25, 3),
];

/** A material of the user's own, not in the built-in library. */
export const customMaterial: Readonly<Material> = {
  id: 'custom-1',
  name: 'Mine',
  conductivity: 0.3,
  emissivity: 0.9,
  category: 'solid',
  color: '#123456',
};
