/**
 * The menu entries of the page that carry a translation key, by element id,
 * in menu order. The markup itself is fixed in index.html.
 */
import type { TranslationKey } from '../common/translations-en';

export const topMenuKeys: readonly TranslationKey[] = ['menu.file', 'menu.edit', 'menu.view', 'menu.info'];

export const menuEntryKeys: ReadonlyArray<readonly [id: string, key: TranslationKey]> = [
  ['btn-new', 'menu.file.new'],
  ['btn-load', 'menu.file.open'],
  ['btn-save', 'menu.file.save'],
  ['btn-save-as', 'menu.file.saveAs'],
  ['btn-import-thmx', 'menu.file.importThmx'],
  ['btn-import-dxf', 'menu.file.importDxf'],
  ['btn-import-dwg', 'menu.file.importDwg'],
  ['btn-import-group', 'menu.file.importGroup'],
  ['btn-export', 'menu.file.exportPng'],
  ['btn-export-thmx', 'menu.file.exportThmx'],
  ['btn-export-dxf', 'menu.file.exportDxf'],
  ['btn-export-pdf', 'menu.file.exportPdf'],
  ['btn-undo', 'menu.edit.undo'],
  ['btn-redo', 'menu.edit.redo'],
  ['btn-delete', 'menu.edit.delete'],
  ['btn-check-geometry', 'menu.edit.checkGeometry'],
  ['btn-toggle-grid', 'menu.view.toggleGrid'],
  ['btn-toggle-snap', 'menu.view.toggleSnap'],
  ['btn-zoom-fit', 'menu.view.zoomFit'],
  ['btn-zoom-100', 'menu.view.zoom100'],
  ['btn-view-settings', 'menu.view.viewSettings'],
  ['btn-about', 'menu.info.about'],
  ['btn-shortcuts', 'menu.info.shortcuts'],
  ['btn-dependencies', 'menu.info.dependencies'],
  ['btn-validation', 'menu.info.validation'],
];

/** The seven tabs in bar order with the icon their button shows before the name. */
export const tabIcons: Readonly<Record<string, string>> = {
  geometry: '📐',
  materials: '🧱',
  boundary: '🌡',
  mesh: '🔺',
  calculate: '▶',
  results: '📊',
  sheets: '📄',
};
