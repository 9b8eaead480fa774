// A sheet viewport for the sheets' unit tests: 100 x 60 mm at the sheet's
// corner, scale 1, showing geometry, fills, map, isotherms, conditions and its
// border; each test gives only what it is about.
import type { SheetViewport } from '../model/sheet-model';

export function testViewport(given: Partial<SheetViewport> = {}): SheetViewport {
  return {
    id: 'vp_1',
    x: 0,
    y: 0,
    width: 100,
    height: 60,
    modelCenter: { x: 0, y: 0 },
    modelScale: 1,
    showGeometry: true,
    showMaterialFills: true,
    showMesh: false,
    showTemperatureMap: true,
    showIsotherms: true,
    showFlux: false,
    showBCs: true,
    showBorder: true,
    ...given,
  };
}
