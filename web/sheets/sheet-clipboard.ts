// The element clipboard of the sheets: deep copies of viewports and
// annotations, shared by all sheets, pasted 10 mm on under new ids.
import type { Recipe } from '../model/immutable';
import type { Project } from '../model/project';
import { nextAnnotationId, nextViewportId } from '../model/ids';
import type { Annotation, Sheet, SheetViewport } from '../model/sheet-model';
import { findAnnotation, findViewport, onSheet, shiftedCopy, unusedElementId, type SheetElement } from './sheet-edits';

/** How far pasted copies land from their originals, in sheet mm. */
const PASTE_OFFSET = 10;

export interface SheetClipboard {
  viewports: SheetViewport[];
  annotations: Annotation[];
}

export function isEmpty(clipboard: SheetClipboard): boolean {
  return clipboard.viewports.length + clipboard.annotations.length === 0;
}

/** Deep copies of the listed elements, in the order listed. */
export function copyElements(sheet: Sheet, ids: Iterable<string>): SheetClipboard {
  const clipboard: SheetClipboard = { viewports: [], annotations: [] };
  for (const id of ids) {
    const vp = findViewport(sheet, id);
    if (vp) clipboard.viewports.push(structuredClone(vp));
    const a = findAnnotation(sheet, id);
    if (a) clipboard.annotations.push(structuredClone(a));
  }
  return clipboard;
}

/** The copies a paste adds: viewports first, each under an id no element of the project has. */
export function pastedCopies(clipboard: SheetClipboard, project: Pick<Project, 'sheets'>): SheetElement[] {
  return [
    ...clipboard.viewports.map((v) =>
      shiftedCopy(v, unusedElementId(nextViewportId, project), PASTE_OFFSET, PASTE_OFFSET),
    ),
    ...clipboard.annotations.map((a) =>
      shiftedCopy(a, unusedElementId(nextAnnotationId, project), PASTE_OFFSET, PASTE_OFFSET),
    ),
  ];
}

export function appendCopiesRecipe(sheetId: string, copies: readonly SheetElement[]): Recipe<Project> {
  return onSheet(sheetId, (draft) => {
    for (const copy of copies) {
      if ('type' in copy) draft.annotations.push(copy);
      else draft.viewports.push(copy);
    }
  });
}
