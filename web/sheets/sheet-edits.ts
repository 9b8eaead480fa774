// Sheet changes as project recipes. Every edit finds its sheet and its
// elements by id in the project it is given, never through an object held
// from an earlier project value.
import type { Draft, Recipe } from '../model/immutable';
import type { Project } from '../model/project';
import type { Annotation, Sheet, SheetViewport } from '../model/sheet-model';

export type SheetElement = SheetViewport | Annotation;

export function findSheet(project: Pick<Project, 'sheets'>, id: string | null | undefined): Sheet | null {
  if (id == null) return null;
  return project.sheets.find((s) => s.id === id) ?? null;
}

export function findViewport(sheet: Sheet | null, id: string | null): SheetViewport | null {
  if (!sheet || id == null) return null;
  return sheet.viewports.find((v) => v.id === id) ?? null;
}

export function findAnnotation(sheet: Sheet | null, id: string | null): Annotation | null {
  if (!sheet || id == null) return null;
  return sheet.annotations.find((a) => a.id === id) ?? null;
}

/**
 * The next id from the page-wide counter that no viewport or annotation of
 * the project uses. The counters stand above every id of a project read from
 * a file; a project made another way must still never get one id twice.
 */
export function unusedElementId(next: () => string, project: Pick<Project, 'sheets'>): string {
  const taken = new Set(
    project.sheets.flatMap((s) => [...s.viewports.map((v) => v.id), ...s.annotations.map((a) => a.id)]),
  );
  let id = next();
  while (taken.has(id)) id = next();
  return id;
}

/** A recipe that changes one sheet, found by id; nothing when it is gone. */
export function onSheet(sheetId: string, change: (sheet: Draft<Sheet>) => void): Recipe<Project> {
  return (draft) => {
    const sheet = draft.sheets.find((s) => s.id === sheetId);
    if (sheet) change(sheet);
  };
}

/** A recipe that changes one viewport of one sheet, both found by id. */
export function onViewport(
  sheetId: string,
  viewportId: string,
  change: (viewport: Draft<SheetViewport>) => void,
): Recipe<Project> {
  return onSheet(sheetId, (sheet) => {
    const viewport = sheet.viewports.find((v) => v.id === viewportId);
    if (viewport) change(viewport);
  });
}

/** A recipe that changes one annotation of one sheet, both found by id. */
export function onAnnotation(
  sheetId: string,
  annotationId: string,
  change: (annotation: Draft<Annotation>) => void,
): Recipe<Project> {
  return onSheet(sheetId, (sheet) => {
    const annotation = sheet.annotations.find((a) => a.id === annotationId);
    if (annotation) change(annotation);
  });
}

/** Dimensions and arrows carry a second point that travels with the anchor. */
function hasEndPoint(annotation: Annotation | Draft<Annotation>): annotation is Draft<Annotation> & {
  data: { x2: number; y2: number };
} {
  if (annotation.type !== 'dimension' && annotation.type !== 'arrow') return false;
  const data = annotation.data as { x2?: unknown; y2?: unknown };
  return typeof data.x2 === 'number' && typeof data.y2 === 'number';
}

/** Where an element was when a gesture began: its anchor and, for a dimension or arrow, its end point. */
export interface ElementStart {
  id: string;
  x: number;
  y: number;
  x2?: number;
  y2?: number;
}

export function elementStart(element: SheetElement): ElementStart {
  const start: ElementStart = { id: element.id, x: element.x, y: element.y };
  if ('type' in element && hasEndPoint(element)) {
    start.x2 = element.data.x2;
    start.y2 = element.data.y2;
  }
  return start;
}

/** Every element back at its start moved by (dx, dy): a whole dimension or arrow moves, it does not stretch. */
export function moveElementsRecipe(
  sheetId: string,
  starts: readonly ElementStart[],
  dx: number,
  dy: number,
): Recipe<Project> {
  return onSheet(sheetId, (sheet) => {
    for (const start of starts) {
      const element =
        sheet.viewports.find((v) => v.id === start.id) ?? sheet.annotations.find((a) => a.id === start.id);
      if (!element) continue;
      element.x = start.x + dx;
      element.y = start.y + dy;
      if ('type' in element && hasEndPoint(element) && start.x2 !== undefined && start.y2 !== undefined) {
        element.data.x2 = start.x2 + dx;
        element.data.y2 = start.y2 + dy;
      }
    }
  });
}

/** Removes every element whose id is listed from the sheet's viewports and annotations. */
export function removeElementsRecipe(sheetId: string, ids: Iterable<string>): Recipe<Project> {
  const doomed = new Set(ids);
  return onSheet(sheetId, (sheet) => {
    sheet.viewports = sheet.viewports.filter((v) => !doomed.has(v.id));
    sheet.annotations = sheet.annotations.filter((a) => !doomed.has(a.id));
  });
}

/** A deep copy of an element under a new id, shifted by (dx, dy) with both ends of a dimension or arrow. */
export function shiftedCopy<T extends SheetElement>(element: T, id: string, dx: number, dy: number): T {
  const copy = structuredClone(element) as T;
  copy.id = id;
  copy.x += dx;
  copy.y += dy;
  if ('type' in copy && hasEndPoint(copy)) {
    copy.data.x2 += dx;
    copy.data.y2 += dy;
  }
  return copy;
}
