// Text in the PDF exactly as typed. Helvetica, one of the PDF base fonts,
// sets every letter of its standard encoding; any other letter (Polish
// letters, λ, ψ, →) is set in an embedded DejaVu Sans, run by run.
import type { jsPDF } from 'jspdf';

export const UNICODE_FAMILY = 'DejaVuSans';

/** Letters Helvetica sets as they are: printable ASCII and the Latin-1 supplement. */
export function helveticaCovers(ch: string): boolean {
  const code = ch.codePointAt(0) ?? 0;
  return (code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff);
}

export interface TextRun {
  text: string;
  /** Set in the embedded font rather than Helvetica. */
  unicode: boolean;
}

/** The text cut into runs that one face sets whole. */
export function textRuns(text: string): TextRun[] {
  const runs: TextRun[] = [];
  for (const ch of text) {
    const unicode = !helveticaCovers(ch);
    const last = runs[runs.length - 1];
    if (last && last.unicode === unicode) last.text += ch;
    else runs.push({ text: ch, unicode });
  }
  return runs;
}

export function needsUnicodeFont(text: string): boolean {
  return textRuns(text).some((r) => r.unicode);
}

/** The two TrueType files as base64, loaded once when a document first needs them. */
export interface UnicodeFontFiles {
  regular: string;
  bold: string;
}

/** Puts the embedded face into the document (both weights). */
export function registerUnicodeFont(doc: jsPDF, files: UnicodeFontFiles): void {
  doc.addFileToVFS('DejaVuSans.ttf', files.regular);
  doc.addFont('DejaVuSans.ttf', UNICODE_FAMILY, 'normal');
  doc.addFileToVFS('DejaVuSans-Bold.ttf', files.bold);
  doc.addFont('DejaVuSans-Bold.ttf', UNICODE_FAMILY, 'bold');
}

export interface TextStyle {
  /** Points. */
  size: number;
  bold: boolean;
  align: 'left' | 'center';
}

function setFace(doc: jsPDF, unicode: boolean, bold: boolean): void {
  doc.setFont(unicode ? UNICODE_FAMILY : 'helvetica', bold ? 'bold' : 'normal');
}

/**
 * Writes the text with its baseline at (x, y) mm, each run in the face that
 * carries it, the runs set one after the other. `unicodeReady` says whether
 * the embedded face is in the document; without it every run is Helvetica.
 */
export function writeText(
  doc: jsPDF,
  text: string,
  x: number,
  y: number,
  style: TextStyle,
  unicodeReady: boolean,
): void {
  if (text === '') return;
  doc.setFontSize(style.size);
  const runs = unicodeReady ? textRuns(text) : [{ text, unicode: false }];
  const widths = runs.map((run) => {
    setFace(doc, run.unicode, style.bold);
    return doc.getTextWidth(run.text);
  });
  let cursor = style.align === 'center' ? x - widths.reduce((a, b) => a + b, 0) / 2 : x;
  runs.forEach((run, i) => {
    setFace(doc, run.unicode, style.bold);
    doc.text(run.text, cursor, y);
    cursor += widths[i]!;
  });
}
