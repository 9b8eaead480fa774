// A sheet viewport for the sheets' unit tests: 100 x 60 mm at the sheet's
// corner, scale 1, showing what a drawn viewport shows; each test gives only
// what it is about.
import { newViewportShows, type SheetViewport } from '../model/sheet-model';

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
