// A sheet and a sheet viewport for the sheets' unit tests; each test gives
// only what it is about. The sheet is an empty landscape A4 with no title
// block; the viewport is 100 x 60 mm at the sheet's corner, scale 1, showing
// what a drawn viewport shows.
import { emptySheet, newViewportShows, type Sheet, type SheetViewport } from '../model/sheet-model';

export function testSheet(given: Partial<Sheet> = {}): Sheet {
  return { ...emptySheet('sheet_1'), ...given };
}

export function testViewport(given: Partial<SheetViewport> = {}): SheetViewport {
  return {
    id: 'vp_1',
    x: 0,
    y: 0,
    width: 100,
    height: 60,
    modelCenter: { x: 0, y: 0 },
    modelScale: 1,
    ...newViewportShows,
    ...given,
  };
}
