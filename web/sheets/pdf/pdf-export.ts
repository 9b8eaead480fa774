// PDF export of sheets: one sheet as a one-page document, or all sheets with
// a page each, at each sheet's paper size and orientation. Loaded on first
// use only: it brings the PDF writer with it.
import { jsPDF } from 'jspdf';
import { getPaperDimensions, type Sheet } from '../../model/sheet-model';
import type { SheetEditor } from '../sheet-host';
import { ALL_SHEETS_PDF, sheetPdfFileName } from '../sheet-names';
import type { RasterSource } from '../viewport-raster';
import { loadUnicodeFontFiles } from './pdf-fonts';
import { browserCanvas, renderSheetToPdf, sheetTexts, type CanvasMaker, type PdfPageContext } from './pdf-sheet';
import { needsUnicodeFont, registerUnicodeFont, type UnicodeFontFiles } from './pdf-text';
import { downloadBlob } from '../../io/file-commands';

export interface PdfExportOptions {
  /** Where the finished file goes; the browser's download by default. */
  save?: (data: Blob, fileName: string) => void;
  fonts?: () => Promise<UnicodeFontFiles>;
  makeCanvas?: CanvasMaker;
}

/** What an export did: the file name, the page count and the viewports drawn coarser than 150 dpi. */
export interface PdfExportReport {
  fileName: string;
  pages: number;
  reduced: { id: string; dpi: number }[];
}

function orientationOf(sheet: Sheet): 'portrait' | 'landscape' {
  return sheet.orientation === 'portrait' ? 'portrait' : 'landscape';
}

function format(sheet: Sheet): [number, number] {
  const paper = getPaperDimensions(sheet);
  return [paper.width, paper.height];
}

async function buildDocument(
  sheets: readonly Sheet[],
  editor: SheetEditor,
  options: PdfExportOptions,
): Promise<{ doc: jsPDF; reduced: PdfPageContext['reduced'] }> {
  const source: RasterSource = {
    project: editor.project,
    results: editor.results,
    geometryRenderer: editor.geometryRenderer ?? null,
  };
  const first = sheets[0]!;
  const doc = new jsPDF({ unit: 'mm', format: format(first), orientation: orientationOf(first), compress: true });
  const needsFont = sheets.some((sheet) => sheetTexts(sheet, source).some(needsUnicodeFont));
  if (needsFont) registerUnicodeFont(doc, await (options.fonts ?? loadUnicodeFontFiles)());
  const page: PdfPageContext = {
    source,
    unicodeReady: needsFont,
    makeCanvas: options.makeCanvas ?? browserCanvas,
    reduced: [],
  };
  sheets.forEach((sheet, i) => {
    if (i > 0) doc.addPage(format(sheet), orientationOf(sheet));
    renderSheetToPdf(doc, sheet, page);
  });
  return { doc, reduced: page.reduced };
}

const BAD_ORDERING = '/Ordering (Identity-H)';
const GOOD_ORDERING = '/Ordering (Identity)  ';

/**
 * The writer names the embedded face's character collection after its
 * encoding ("Identity-H"), which no collection is called; readers then warn
 * of an unknown collection. The right name, padded to the same length, keeps
 * every byte offset of the file where it was.
 */
export function mendCharacterCollection(bytes: Uint8Array): Uint8Array {
  const bad = [...BAD_ORDERING].map((c) => c.charCodeAt(0));
  const good = [...GOOD_ORDERING].map((c) => c.charCodeAt(0));
  for (let i = bytes.indexOf(bad[0]!); i >= 0 && i <= bytes.length - bad.length; i = bytes.indexOf(bad[0]!, i + 1)) {
    if (bad.every((b, k) => bytes[i + k] === b)) bytes.set(good, i);
  }
  return bytes;
}

async function exportSheets(
  sheets: readonly Sheet[],
  editor: SheetEditor,
  fileName: string,
  options: PdfExportOptions,
): Promise<PdfExportReport> {
  const { doc, reduced } = await buildDocument(sheets, editor, options);
  const bytes = mendCharacterCollection(new Uint8Array(doc.output('arraybuffer') as ArrayBuffer));
  (options.save ?? downloadBlob)(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'application/pdf' }), fileName);
  return { fileName, pages: sheets.length, reduced };
}

export function exportSheetToPdf(
  sheet: Sheet,
  editor: SheetEditor,
  options: PdfExportOptions = {},
): Promise<PdfExportReport> {
  return exportSheets([sheet], editor, sheetPdfFileName(sheet.name), options);
}

/** Nothing at all for an empty list. */
export async function exportAllSheetsToPdf(
  sheets: readonly Sheet[],
  editor: SheetEditor,
  options: PdfExportOptions = {},
): Promise<PdfExportReport | null> {
  if (sheets.length === 0) return null;
  return exportSheets(sheets, editor, ALL_SHEETS_PDF, options);
}
