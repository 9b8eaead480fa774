import { describe, expect, it } from 'vitest';
import {
  createDefaultSheet,
  createDefaultTitleBlock,
  getPaperDimensions,
  nextAnnotationId,
  nextSheetId,
  nextViewportId,
  syncSheetIdCounters,
  type Sheet,
} from './sheet-model';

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

describe('sheet identifiers', () => {
  it('counts each kind on its own, one up per call', () => {
    syncSheetIdCounters([]);
    expect([nextViewportId(), nextViewportId(), nextViewportId()]).toEqual(['vp_1', 'vp_2', 'vp_3']);
    expect(nextAnnotationId()).toBe('ann_1');
    expect(nextSheetId()).toBe('sheet_1');
  });

  it('gives every default sheet a new id and the stated fields', () => {
    syncSheetIdCounters([]);
    const a = createDefaultSheet();
    const b = createDefaultSheet();
    expect(a).toEqual({
      id: 'sheet_1',
      name: 'Sheet 1',
      paperSize: 'A4',
      orientation: 'landscape',
      viewports: [],
      annotations: [],
      titleBlock: null,
    });
    expect(b.id).toBe('sheet_2');
  });

  it('sets the counters from the ids in use, whatever they held', () => {
    for (let i = 0; i < 20; i++) nextViewportId();
    const viewport = (id: string) => ({ id }) as Sheet['viewports'][number];
    const annotation = (id: string) => ({ id }) as Sheet['annotations'][number];
    syncSheetIdCounters([
      sheet({ id: 'sheet_1', viewports: [viewport('vp_2')], annotations: [annotation('ann_3')] }),
      sheet({ id: 'sheet_4', viewports: [viewport('vp_7'), viewport('vp_x9')], annotations: [] }),
    ]);
    expect([nextSheetId(), nextViewportId(), nextAnnotationId()]).toEqual(['sheet_5', 'vp_8', 'ann_4']);
  });

  it.each([
    ['another form', 's1', 'sheet_1'],
    ['leading zeros', 'sheet_007', 'sheet_8'],
    ['a trailing letter', 'sheet_3a', 'sheet_1'],
    ['a number beyond exact counting', `sheet_${'9'.repeat(30)}`, 'sheet_1'],
  ])('reads an id with %s correctly', (_, id, next) => {
    syncSheetIdCounters([sheet({ id })]);
    expect(nextSheetId()).toBe(next);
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
