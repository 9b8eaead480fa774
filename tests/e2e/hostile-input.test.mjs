// Hostile and careless input through the real page in Chromium: project
// files the reader must refuse (duplicate ids, ids past the counters, deep
// nesting) opened through the file chooser, a file with a byte-order mark,
// drawings so far out that the doubles there are sparse, and nonsense physics
// sent to the analysis by the Calculate button. Each
// says what is given, what the program answers, and that the project stays.
/* global window -- page.evaluate bodies run in the browser */
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { test, expect } from './fixtures.mjs';
import {
  calculate,
  fitView,
  loadExample,
  menu,
  modelToClient,
  nextFrames,
  openProjectFile,
  statusLine,
} from './steps.mjs';

const root = resolve(import.meta.dirname, '../..');
const wall = readFileSync(join(root, 'examples/wall-section.korv.json'), 'utf8');

function withWall(edit) {
  const file = JSON.parse(wall);
  edit(file);
  return JSON.stringify(file);
}

const regionIds = (page) => page.evaluate(() => window.__korvelEditor.project.regions.map((r) => r.id));

const loadWall = (page) => loadExample(page, '1. Insulated Wall Section');

const refusedFiles = [
  [
    'two regions with one id',
    withWall((f) => (f.regions[1].id = f.regions[0].id)),
    /^Open failed: Invalid project file: two regions have the id "r1"; every region needs an id of its own/,
  ],
  [
    'a region id past what the counters can count',
    withWall((f) => (f.regions[0].id = 'r9007199254740992')),
    /^Open failed: Invalid project file: region "r9007199254740992" has the id "r9007199254740992", too large a number/,
  ],
  [
    'nesting 100,000 levels deep',
    withWall(
      (f) => (f.sheets = [{ id: 'sheet_1', viewports: [], annotations: [{ id: 'ann_1', deep: 'DEEP' }] }]),
    ).replace('"DEEP"', '['.repeat(100000) + ']'.repeat(100000)),
    /^Open failed: Invalid project file: it nests lists and records more than 100 levels deep/,
  ],
];

test('project files the reader refuses say why through Open, and the project stays', async ({
  app: page,
  dialogs: { asked },
  chooseFile,
}) => {
  await loadWall(page);
  const before = await regionIds(page);
  for (const [what, text, answer] of refusedFiles) {
    const path = test.info().outputPath(`${what.replaceAll(' ', '-')}.korv.json`);
    writeFileSync(path, text);
    const count = asked.length;
    await chooseFile(() => menu(page, 'File', '#btn-load'), path);
    await expect.poll(() => asked.length, what).toBeGreaterThan(count);
    assert.match(asked.at(-1) ?? '', answer, what);
    assert.deepEqual(await regionIds(page), before, `${what}: the project stays`);
  }
});

test('a project file that starts with a byte-order mark opens as the same project', async ({
  app: page,
  chooseFile,
}) => {
  await openProjectFile(page, chooseFile, '\uFEFF' + wall, 'marked.korv.json');
  await expect.poll(() => regionIds(page)).toEqual(JSON.parse(wall).regions.map((r) => r.id));
});

// The worker's reply names the material (worker-engine.test.ts reads it);
// the page shows its sentence for an assembly failure, and makes no results.
test('Calculate with a negative conductivity is refused, never answered with a U', async ({
  app: page,
  chooseFile,
}) => {
  // The fixture: a material turned negative, as a careless file leaves it, opened as the user opens it.
  const careless = withWall((f) => {
    const record = f.materials[f.regions[0].material];
    record.conductivity = -record.conductivity;
  });
  await openProjectFile(page, chooseFile, careless, 'careless.korv.json');
  // The engine's own sentence leads; the advice about missing materials and conditions would mislead here.
  const shown = await calculate(page);
  assert.match(
    shown,
    /^⚠ Material ".+" of region ".+" has the conductivity -[\d.]+ W\/\(m·K\); a conductivity must be/,
  );
  assert.doesNotMatch(shown, /Ensure every region has a material/);
  assert.equal(await page.evaluate(() => window.__korvelEditor.results ?? null), null, 'no results were made');
});

const square = (x, y, side) => [
  [x, y],
  [x + side, y],
  [x + side, y + side],
  [x, y + side],
];

// Far out the doubles lie further apart than a step of the drawing: the
// overlap's hatching (its screen box 1e20 px across as opened, before any fit)
// and the grid (a detail 100 m across 1e20 mm away, fitted) once counted in
// steps that left them where they were, and the tab filled its memory until
// it crashed; and the overlap check took the 100 m squares' areas about the
// origin, where they rounded to nothing, and warned of no overlap.
const farDrawings = [
  ['two overlapping regions 1e20 mm across', square(-1e20, -1e20, 2e20), square(-5e19, -5e19, 2e20)],
  ['two overlapping 100 m regions 1e20 mm from the origin', square(1e20, 1e20, 1e5), square(1e20 + 5e4, 1e20, 1e5)],
];

for (const [what, first, second] of farDrawings) {
  test(`${what} open with their overlap warned, and the page keeps drawing`, async ({
    app: page,
    chooseFile,
    consoleErrors,
  }) => {
    const far = withWall((f) => {
      f.regions = [
        { ...f.regions[0], polygon: first },
        { ...f.regions[1], polygon: second },
      ];
    });
    await openProjectFile(page, chooseFile, far, 'far.korv.json');
    await expect(statusLine(page)).toHaveText('⚠ 1 overlapping region pair(s)');
    await nextFrames(page);
    await fitView(page);
    await nextFrames(page);
    const inside = await modelToClient(page, (first[2][0] + second[0][0]) / 2, (first[2][1] + second[0][1]) / 2);
    await page.mouse.move(inside.x, inside.y);
    await nextFrames(page);
    assert.equal((await regionIds(page)).length, 2);
    assert.deepEqual(consoleErrors, []);
  });
}
