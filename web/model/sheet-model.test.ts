import { describe, expect, it } from 'vitest';
import { createDefaultSheet, createDefaultTitleBlock, getPaperDimensions, type Sheet } from './sheet-model';

function sheet(fields: Partial<Sheet>): Sheet {
  return { ...createDefaultSheet(), ...fields };
}

describe('getPaperDimensions', () => {
  it.each([
    ['A4', 'landscape', 297, 210],
    ['A4', 'portrait', 210, 297],
    ['A3', 'portrait', 297, 420],
    ['A3', 'landscape', 420, 297],
    ['A2', 'landscape', 594, 420],
    ['A2', 'portrait', 420, 594],
    ['Letter', 'landscape', 297, 210],
    ['toString', 'landscape', 297, 210],
    ['A3', 'sideways', 420, 297],
  ])('%s %s measures %d x %d', (paperSize, orientation, width, height) => {
    expect(getPaperDimensions(sheet({ paperSize, orientation }))).toEqual({ width, height });
  });

  it('keeps an unknown paper size as stored', () => {
    const letter = sheet({ paperSize: 'Letter' });
    getPaperDimensions(letter);
    expect(letter.paperSize).toBe('Letter');
  });
});

describe('createDefaultSheet', () => {
  it('gives every default sheet a new id and the stated fields', () => {
    const a = createDefaultSheet();
    const b = createDefaultSheet();
    expect(a).toEqual({
      id: expect.stringMatching(/^sheet_\d+$/),
      name: 'Sheet 1',
      paperSize: 'A4',
      orientation: 'landscape',
      viewports: [],
      annotations: [],
      titleBlock: null,
    });
    expect(b.id).toBe(`sheet_${Number(a.id.slice('sheet_'.length)) + 1}`);
  });
});

describe('createDefaultTitleBlock', () => {
  it('takes the UTC date, not the local one', () => {
    // 00:30 on 1 January at UTC+2 is 22:30 on 31 December UTC.
    const block = createDefaultTitleBlock('1.0', new Date('2026-01-01T00:30:00+02:00'));
    expect(block).toEqual({
      company: '',
      project: '1.0',
      author: '',
      date: '2025-12-31',
      scale: '1:1',
      drawingNumber: '',
    });
  });
});
