// Project files that would open into a project the program cannot work on:
// duplicate ids, ids beyond what the counters can count, nesting deeper than
// any project, and the byte-order mark some editors write. Each is given,
// answered with its sentence, and leaves every counter as it was.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { nextSheetId } from '../model/ids';
import { Editor } from '../model/editor';
import { rect } from '../model/test-shapes';
import { projectSaveText, readProjectText } from './project-file';

const wall = readFileSync(resolve(__dirname, '../../examples/wall-section.korv.json'), 'utf8');
type FileRecord = Record<string, unknown>;
const withWall = (edit: (file: FileRecord) => void): string => {
  const file = JSON.parse(wall) as FileRecord;
  edit(file);
  return JSON.stringify(file);
};
const listOf = (file: FileRecord, key: string) => file[key] as FileRecord[];
const group = (id: string) => ({
  id,
  name: 'G',
  regionIds: [],
  bcIds: [],
  origin: { x: 0, y: 0 },
  sourceFile: 'g.korv.json',
});
const sheet = (id: string) => ({ id, name: 'S', viewports: [], annotations: [], titleBlock: null });
// Built as text: the runtime's own JSON writer would overflow its stack on it.
const deep = (levels: number): string => '['.repeat(levels) + '0' + ']'.repeat(levels);

describe('a file the reader refuses', () => {
  const cases: [string, string, string][] = [
    [
      'two regions with one id',
      withWall((f) => (listOf(f, 'regions')[1]!['id'] = listOf(f, 'regions')[0]!['id'])),
      'Invalid project file: two regions have the id "r1"; every region needs an id of its own',
    ],
    [
      'two layers with one id',
      withWall(
        (f) =>
          (f['layers'] = [0, 1].map(() => ({
            id: 'layer-1',
            name: 'L',
            visible: true,
            calcActive: true,
            color: '#fff',
          }))),
      ),
      'Invalid project file: two layers have the id "layer-1"',
    ],
    [
      'two materials with one id',
      withWall((f) => {
        const material = { id: 'm', name: 'M', conductivity: 1, emissivity: 0.9, category: 'solid', color: '#888' };
        f['materials'] = [material, { ...material, conductivity: 2 }];
      }),
      'Invalid project file: two materials have the id "m"',
    ],
    [
      'two boundary conditions with one id',
      withWall((f) => listOf(f, 'boundaryConditions').forEach((c) => (c['id'] = 'bc7'))),
      'Invalid project file: two boundary conditions have the id "bc7"',
    ],
    [
      'two psi components with one id',
      withWall(
        (f) =>
          (f['psiComponents'] = ['Wall', 'Roof'].map((name) => ({ id: 'psi-1', name, uValue: 0.3, length: 1000 }))),
      ),
      'Invalid project file: two psi components have the id "psi-1"; every psi component needs an id of its own',
    ],
    [
      'two psi components of one group with one id',
      withWall(
        (f) =>
          (f['groups'] = [
            {
              ...group('grp-1'),
              psiComponents: [0, 1].map(() => ({ id: 'psi-7', name: 'C', uValue: 1, length: 1 })),
            },
          ]),
      ),
      'Invalid project file: two psi components of group "grp-1" have the id "psi-7"',
    ],
    [
      'two groups with one id',
      withWall((f) => (f['groups'] = [group('grp-5'), group('grp-5')])),
      'Invalid project file: two groups have the id "grp-5"',
    ],
    [
      'two sheets with one id',
      withWall((f) => (f['sheets'] = [sheet('sheet_2'), sheet('sheet_2')])),
      'Invalid project file: two sheets have the id "sheet_2"',
    ],
    [
      'two viewports of one sheet with one id',
      withWall((f) => (f['sheets'] = [{ ...sheet('sheet_1'), viewports: [{ id: 'vp_3' }, { id: 'vp_3' }] }])),
      'Invalid project file: two viewports on sheet "sheet_1" have the id "vp_3"',
    ],
    [
      'two annotations of one sheet with one id',
      withWall((f) => (f['sheets'] = [{ ...sheet('sheet_1'), annotations: [{ id: 'ann_1' }, { id: 'ann_1' }] }])),
      'Invalid project file: two annotations on sheet "sheet_1" have the id "ann_1"',
    ],
    [
      'a region id beyond the counters',
      withWall((f) => (listOf(f, 'regions')[0]!['id'] = 'r9007199254740992')),
      'Invalid project file: region "r9007199254740992" has the id "r9007199254740992", too large a number for new ids to follow; ids of this form end at r9007199254740990',
    ],
    [
      'a condition id at the largest safe number',
      withWall((f) => (listOf(f, 'boundaryConditions')[0]!['id'] = 'bc9007199254740991')),
      'too large a number for new ids to follow; ids of this form end at bc9007199254740990',
    ],
    [
      'a layer id far beyond the counters',
      withWall(
        (f) =>
          (f['layers'] = [
            { id: 'layer-1e30', name: 'L', visible: true, calcActive: true, color: '#fff' },
            { id: 'layer-99999999999999999999', name: 'L', visible: true, calcActive: true, color: '#fff' },
          ]),
      ),
      'layer "layer-99999999999999999999" has the id',
    ],
    [
      'a sheet id beyond the counters',
      withWall(
        (f) => (f['sheets'] = [{ id: 'sheet_9007199254740993', viewports: [], annotations: [], titleBlock: null }]),
      ),
      'sheet "sheet_9007199254740993" has the id',
    ],
    [
      'nesting far deeper than a project',
      withWall(
        (f) => (f['sheets'] = [{ id: 'sheet_1', viewports: [], annotations: [{ id: 'ann_1', deep: 'DEEP' }] }]),
      ).replace('"DEEP"', deep(100000)),
      'Invalid project file: it nests lists and records more than 100 levels deep',
    ],
  ];

  it.each(cases)('refuses %s with a sentence and changes no counter', (_, text, message) => {
    const sheetBefore = nextSheetId();
    expect(() => readProjectText(text)).toThrow(message);
    expect(Number(nextSheetId().slice('sheet_'.length))).toBe(Number(sheetBefore.slice('sheet_'.length)) + 1);
  });

  it('takes the largest id the counters still follow; a drawing after it is refused and the file reopens', () => {
    const text = withWall((f) => {
      listOf(f, 'regions')[0]!['id'] = 'r9007199254740990';
      listOf(f, 'regions')[1]!['id'] = 'r-7';
    });
    const { project } = readProjectText(text);
    expect(project.regions.map((r) => r.id).slice(0, 2)).toEqual(['r9007199254740990', 'r-7']);
    const editor = new Editor({ project });
    const before = editor.project;
    expect(() => editor.addRegion(rect(0, 0, 10, 10))).toThrow(
      'No new region id can be made: region ids end at r9007199254740990',
    );
    expect(editor.project).toBe(before);
    const saved = projectSaveText(editor.project, null, null);
    expect(projectSaveText(readProjectText(saved).project, null, null)).toBe(saved);
  });

  it('reads a file that starts with a byte-order mark as the same project', () => {
    const { sheets: _marked, ...withMark } = readProjectText('\uFEFF' + wall).project;
    const { sheets: _plain, ...without } = readProjectText(wall).project;
    expect(withMark).toEqual(without);
  });
});
