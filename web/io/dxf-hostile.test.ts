// Hostile and damaged DXF texts and what the reader answers: a refusal that
// says what is wrong with the drawing, or a drawing whose every number is
// finite, with the entities it could not use counted.
import { describe, expect, test } from 'vitest';
import { readDxfDrawing, type DxfDrawing } from './dxf-drawing';
import { DxfError } from './dxf-error';

const entities = (...records: string[]): string => `0\nSECTION\n2\nENTITIES\n${records.join('')}0\nENDSEC\n0\nEOF\n`;
const withUnits = (code: number | string, ...records: string[]): string =>
  `0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n${code}\n0\nENDSEC\n` + entities(...records);
const square = (at: number | string = 0, extra = ''): string =>
  `0\nLWPOLYLINE\n90\n4\n70\n1\n10\n${at}\n20\n0\n${extra}10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n`;
const circle = (x: number | string, r: number | string): string => `0\nCIRCLE\n10\n${x}\n20\n0\n40\n${r}\n`;
const line = (x: number | string): string => `0\nLINE\n10\n${x}\n20\n0\n11\n1\n21\n1\n`;

type Answer = { regions: number; lines: number; unusable: number } | RegExp;

const cases: Array<[name: string, text: string, answer: Answer]> = [
  // Records where the reader expects others.
  [
    'a POLYLINE followed by a damaged VERTEX (the drawing that froze the page)',
    '0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n0\nVEjTEX\n10\n0\n20\n0\n0\nSEQEND\n0\nENDSEC\n0\nEOF\n',
    { regions: 0, lines: 0, unusable: 0 },
  ],
  [
    'a POLYLINE that runs into the end of the file',
    '0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n5\n20\n0\n0\nEOF\n',
    { regions: 0, lines: 1, unusable: 0 },
  ],
  ['a POLYLINE at the end of a cut-off text', '0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n70\n1\n', /ends at line 8/],
  ['SEQEND with no POLYLINE, then a square', entities('0\nSEQEND\n', square()), { regions: 1, lines: 0, unusable: 0 }],
  [
    'a SECTION without a name',
    '0\nSECTION\n0\nLINE\n10\n0\n0\nENDSEC\n0\nEOF\n',
    { regions: 0, lines: 0, unusable: 0 },
  ],
  ['a SECTION inside a section', `0\nSECTION\n2\nBLOCKS\n${entities(square())}`, { regions: 1, lines: 0, unusable: 0 }],
  // Counts the text cannot hold.
  [
    'a polyline claiming 30 million vertices',
    entities('0\nLWPOLYLINE\n90\n30000000\n70\n1\n10\n0\n20\n0\n'),
    { regions: 0, lines: 0, unusable: 0 },
  ],
  [
    'a polyline claiming 10^9 vertices around a square',
    entities(square().replace('90\n4\n', '90\n1000000000\n')),
    { regions: 1, lines: 0, unusable: 0 },
  ],
  [
    'a polyline claiming a count of 400 digits, or a negative one',
    entities(square().replace('90\n4\n', `90\n${'9'.repeat(400)}\n`), square().replace('90\n4\n', '90\n-5\n')),
    { regions: 2, lines: 0, unusable: 0 },
  ],
  [
    'a polyline really holding a million and one vertices',
    entities(`0\nLWPOLYLINE\n70\n1\n${'10\n0\n20\n0\n'.repeat(1_000_001)}`),
    /more than 1000000 points/,
  ],
  [
    '70,000 vertices whose bulges make half-circles of 16 points each',
    entities(`0\nLWPOLYLINE\n70\n1\n${'10\n0\n20\n0\n42\n1\n10\n1\n20\n0\n42\n1\n'.repeat(35_000)}`),
    /more than 1000000 points/,
  ],
  ['31,251 circles of 32 points each', entities(circle(0, 1).repeat(31_251)), /more than 1000000 points/],
  // Numbers that are not finite, before or after scaling.
  ['light years with coordinates of 1e290', withUnits(19, square('1e290')), { regions: 0, lines: 0, unusable: 1 }],
  ['parsecs with a line at 1e290', withUnits(20, line('1e290'), square()), { regions: 1, lines: 0, unusable: 1 }],
  ['a bulge of 1e308 on a far edge', entities(square('-1e300', '42\n1e308\n')), { regions: 0, lines: 0, unusable: 1 }],
  ['a bulge of -1e308', entities(square('-1e300', '42\n-1e308\n')), { regions: 0, lines: 0, unusable: 1 }],
  [
    'a circle of radius 1e308 off the origin',
    entities(circle('1e308', '1e308')),
    { regions: 0, lines: 0, unusable: 1 },
  ],
  ['a circle of radius 1e308 in metres', withUnits(6, circle(0, '1e308')), { regions: 0, lines: 0, unusable: 1 }],
  [
    'coordinates that overflow or are no numbers',
    entities(line('1e999'), line('nan'), line('Infinity'), line('0x10'), line('1e5e5'), line(''), line('10abc')),
    { regions: 0, lines: 0, unusable: 7 },
  ],
  [
    'a circle and an arc missing their radius',
    entities('0\nCIRCLE\n10\n0\n20\n0\n', '0\nARC\n10\n0\n20\n0\n50\n0\n51\n90\n'),
    { regions: 0, lines: 0, unusable: 2 },
  ],
  // Damaged groups.
  ['a group code with a letter in it', entities(square()).replace('\n20\n0\n', '\n2O\n0\n'), /line 13 .* holds “2O”/],
  [
    'a blank line where a group code belongs',
    entities(square()).replace('\n20\n0\n', '\n\n0\n'),
    /line 13 .* holds “”/,
  ],
  ['100,000 characters where a group code belongs', entities(`${'x'.repeat(100_000)}\n0\n`), /holds “x{40}…”\.$/],
  ['a group code of 400 digits', entities(`${'7'.repeat(400)}\n0\n`, square()), { regions: 1, lines: 0, unusable: 0 }],
  ['binary bytes', 'AutoCAD Binary DXF\r\n\u001a\u0000\u0001\u0002', /line 1 .* holds “AutoCAD Binary DXF”/],
  ['a value cut off at the end', entities(square()).slice(0, -5), /ends at line/],
  [
    'a header point value after a text one (the reader once threw on it)',
    `0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n20\n5\n9\n$INSUNITS\n70\nabc\n0\nENDSEC\n${entities(square())}`,
    { regions: 1, lines: 0, unusable: 0 },
  ],
  ['NUL bytes in a record name', entities('0\nLINE\u0000\n10\n0\n', square()), { regions: 1, lines: 0, unusable: 0 }],
  [
    'CR line ends and a byte-order mark',
    '\uFEFF' + entities(square()).replaceAll('\n', '\r'),
    { regions: 1, lines: 0, unusable: 0 },
  ],
  ['CR LF line ends', entities(square(), line(5)).replaceAll('\n', '\r\n'), { regions: 1, lines: 1, unusable: 0 }],
];

function answerOf(text: string): DxfDrawing | DxfError {
  try {
    return readDxfDrawing(text);
  } catch (error) {
    if (error instanceof DxfError) return error;
    throw error;
  }
}

describe('hostile DXF texts', () => {
  test.each(cases)('%s', (_name, text, expected) => {
    const answer = answerOf(text);
    if (expected instanceof RegExp) {
      expect(answer).toBeInstanceOf(DxfError);
      expect((answer as DxfError).message).toMatch(expected);
      return;
    }
    if (answer instanceof DxfError) throw answer;
    expect({
      regions: answer.outlines.length,
      lines: answer.lines.length,
      unusable: answer.unusableEntities,
    }).toEqual(expected);
    const numbers = [
      ...answer.outlines.flatMap((o) => o.vertices.flatMap((v) => [v.x, v.y])),
      ...answer.lines.flatMap((l) => [l.x1, l.y1, l.x2, l.y2]),
    ];
    expect(numbers.every(Number.isFinite)).toBe(true);
  });
});
