// Snap targets on a sheet: region vertices as each viewport shows them, and
// the anchors (and a dimension's end point) of the annotations.
import type { Project } from '../model/project';
import type { Sheet } from '../model/sheet-model';
import { modelToSheet, rectContains, type SheetPoint } from './sheet-geometry';

/** The nearest target strictly closer than `radius` sheet mm to (x, y); the first found wins a tie. */
export function findSheetSnap(
  project: Pick<Project, 'regions'>,
  sheet: Sheet,
  x: number,
  y: number,
  radius: number,
): SheetPoint | null {
  let best: SheetPoint | null = null;
  let bestDistance = radius;
  const consider = (px: number, py: number): void => {
    const d = Math.hypot(px - x, py - y);
    if (d < bestDistance) {
      bestDistance = d;
      best = { x: px, y: py };
    }
  };
  for (const vp of sheet.viewports) {
    for (const region of project.regions) {
      for (const v of region.vertices) {
        const p = modelToSheet(vp, v.x, v.y);
        if (rectContains(vp, p.x, p.y)) consider(p.x, p.y);
      }
    }
  }
  for (const annotation of sheet.annotations) {
    consider(annotation.x, annotation.y);
    if (annotation.type === 'dimension') {
      const { x2, y2 } = annotation.data;
      if (typeof x2 === 'number' && typeof y2 === 'number') consider(x2, y2);
    }
  }
  return best;
}
