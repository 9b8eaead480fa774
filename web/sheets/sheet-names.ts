// Names of sheets and of the PDF files made from them.

/** "Sheet " and the first number from (count + 1) up that no sheet's name uses yet. */
export function newSheetName(sheets: readonly { name: string }[]): string {
  const taken = new Set(sheets.map((s) => s.name));
  let n = sheets.length + 1;
  while (taken.has(`Sheet ${n}`)) n += 1;
  return `Sheet ${n}`;
}

/** "korvel_" and the name with each run of white space turned into "_", then ".pdf". */
export function sheetPdfFileName(name: string): string {
  return `korvel_${String(name).replace(/\s+/g, '_')}.pdf`;
}

export const ALL_SHEETS_PDF = 'korvel_all_sheets.pdf';
