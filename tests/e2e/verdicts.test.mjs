// What the page says of its own numbers, as a user meets it: a model opened
// through File › Open (or an example from the File menu), Calculate clicked,
// the status line and the results panel read as they show. A model without a
// heat path between the interior and the exterior has no U and is drawn in one
// colour; a field outside its conditions' temperatures is no result; the
// compliance verdict waits for the solve on the refined mesh, and fails where
// that solve moves the heat flow by 1 % or more; the energy balance of three
// sides; and the mould check judged at the interior surface resistance 0.25.
/* global document, window, Worker -- page.evaluate bodies run in the browser */
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test as base, expect } from './fixtures.mjs';
import {
  calculate,
  checksSettled,
  fitView,
  loadExample,
  menu,
  modelToClient,
  nextFrames,
  openProjectFile,
  readPixels,
  clickOnSheet,
  dragOnSheet,
  shotPath,
  statusLine,
  tab,
} from './steps.mjs';

const test = base.extend({ gpuLayer: true });

/**
 * Runs on the test page: the saved-file text of rectangular regions, each
 * `{ id, material, box: [x0, y0, x1, y1] }` (edges 0 bottom, 1 right, 2 top,
 * 3 left), and conditions `{ name, type, temperature, h, tag, edges }`.
 */
async function projectFile({ regions, conditions, level }) {
  const { createDefaultProject } = await window.korvelModule('/model/project.ts');
  const { builtInMaterials } = await window.korvelModule('/model/material-library.ts');
  const { projectSaveText } = await window.korvelModule('/io/project-file.ts');
  const project = createDefaultProject();
  project.regions = regions.map(({ id, material, box: [x0, y0, x1, y1] }) => ({
    id,
    name: id,
    materialId: material,
    layerId: 'layer-1',
    vertices: [
      { x: x0, y: y0 },
      { x: x1, y: y0 },
      { x: x1, y: y1 },
      { x: x0, y: y1 },
    ],
  }));
  project.materials = builtInMaterials.filter((m) => regions.some((r) => r.material === m.id));
  project.boundaryConditions = conditions.map((c, i) => ({
    id: `bc${i + 1}`,
    name: c.name,
    type: c.type,
    temperature: c.temperature,
    filmCoefficient: c.h ?? 0,
    emissivity: 0.9,
    tag: c.tag,
    edges: c.edges.map(([regionId, edgeIndex]) => ({ regionId, edgeIndex })),
  }));
  if (level !== undefined) project.meshSettings = { ...project.meshSettings, refinementLevel: level };
  return projectSaveText(project, null);
}

const panel = (page) => page.locator('.results-panel');
const value = (page, key) => panel(page).locator(`[data-key="${key}"] .prop-value`);
const label = (page, key) => panel(page).locator(`[data-key="${key}"] .prop-label`);
const check = (page, id) => page.locator(`.results-check[data-check="${id}"]`);
const verdict = (page) => page.locator('.results-compliance-header');
/** The note under the verdict of a check that did not pass. */
const verdictNote = (page, id) => page.locator(`.results-verdict-note[data-check="${id}"]`);

/** The six checks in their order, each with its status. */
const checkStatuses = (page) =>
  page.locator('.results-check').evaluateAll((rows) => rows.map((r) => [r.dataset.check, r.dataset.status]));

/** Opens the compliance checks (folded by default) so their details show. */
async function unfoldChecks(page) {
  if (await page.locator('.results-checks').isHidden()) await verdict(page).click();
  await expect(page.locator('.results-checks')).toBeVisible();
}

/** Screenshot of the window, kept with the test's output, and the colours at window points. */
async function shoot(page, name, points = []) {
  await nextFrames(page);
  const png = await page.screenshot({ path: shotPath(name) });
  return page.evaluate(readPixels, { data: png.toString('base64'), points });
}

/**
 * Holds the analysis worker's solves after the next one (the calculation's
 * own) until `release` is called, so the checks that follow the results are
 * seen pending. Patched on the page's Worker, which every request goes through.
 */
async function holdFollowUps(page) {
  await page.evaluate(() => {
    const post = Worker.prototype.postMessage;
    let passed = 0;
    const held = [];
    window.__releaseFollowUps = () => {
      Worker.prototype.postMessage = post;
      for (const [worker, args] of held) post.apply(worker, args);
    };
    Worker.prototype.postMessage = function (...args) {
      if (args[0]?.type === 'solve' && passed++ >= 1) held.push([this, args]);
      else post.apply(this, args);
    };
  });
}

test('a wood square with an interior film and an exterior condition on no edge has no heat path', async ({
  app,
  testPage,
  chooseFile,
  consoleErrors,
}) => {
  const file = await testPage.evaluate(projectFile, {
    regions: [{ id: 'square', material: 'wood', box: [0, 0, 100, 100] }],
    conditions: [
      { name: 'CEN Interior', type: 'convective', temperature: 20, h: 7.69, tag: 'interior', edges: [['square', 0]] },
      { name: 'CEN Exterior', type: 'convective', temperature: 0, h: 25, tag: 'exterior', edges: [] },
    ],
  });
  await openProjectFile(app, chooseFile, file, 'no-heat-path.korv.json');
  await fitView(app);
  await calculate(app);
  // No sink: the whole square sits at the interior's 20 °C and nothing flows.
  await expect(statusLine(app)).toHaveText(
    '⚠ No heat flows between the interior and the exterior: each needs edges of its own, so there is no U, R, fRsi or ψ' +
      '  |  T: 20.00°C → 20.00°C  |  Q = 0.00 W/m',
  );
  await expect(panel(app).locator('.results-no-heat-path')).toHaveText(
    '⚠ No heat flows between the interior and the exterior: each needs edges of its own, so there is no U, R, fRsi or ψ',
  );
  await expect(value(app, 'results.ufactor')).toHaveText('N/A');
  await expect(value(app, 'results.rvalue')).toHaveText('N/A');
  await expect(value(app, 'results.frsi')).toHaveText('N/A');
  await expect(panel(app).locator('[data-key="results.frsiMould"]')).toHaveCount(0);
  await expect(panel(app).locator('[data-key="results.psi"]')).toHaveCount(0);
  await expect(value(app, 'results.minTemp')).toHaveText('20.00 °C');
  await expect(value(app, 'results.maxTemp')).toHaveText('20.00 °C');
  await expect(value(app, 'results.heatFlow')).toHaveText('0.00 W/m');
  await expect(verdict(app)).not.toHaveText(/✅/);
  await expect(check(app, 'frsi-threshold')).not.toHaveAttribute('data-status', 'pass');
  await expect(check(app, 'mesh-quality')).not.toHaveAttribute('data-status', 'pass');

  // The map and the legend in one colour: the ramp's middle (green), not round-off spread blue to red.
  // The mesh drawn over the map is turned off first, as a user would to see the colours.
  await panel(app).locator('[data-key="results.mesh"]').click();
  await expect(panel(app).locator('[data-key="results.mesh"] .results-toggle')).toHaveText('OFF');
  const canvas = await app.evaluate(() => {
    const r = document.getElementById('main-canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const inside = await Promise.all(
    [
      [10, 10],
      [50, 50],
      [90, 90],
      [20, 80],
      [80, 20],
    ].map(([x, y]) => modelToClient(app, x, y)),
  );
  const barX = canvas.left + canvas.width - 50;
  const barHeight = Math.min(300, canvas.height - 80);
  const bar = [45, 40 + barHeight / 2, 35 + barHeight].map((y) => ({ x: barX, y: canvas.top + y }));
  const pixels = await shoot(app, 'no-heat-path', [...inside, ...bar]);
  for (const [i, rgb] of pixels.entries()) {
    assert.ok(rgb[0] < 40 && rgb[1] > 200 && rgb[2] < 40, `point ${i}: rgb(${rgb}) is not the ramp's middle`);
  }
  expect(consoleErrors).toEqual([]);
});

test('a needle region at the vertex limit gives a field below its conditions, which is no result', async ({
  app,
  context,
  testPage,
  chooseFile,
  download,
}) => {
  const file = await testPage.evaluate(projectFile, {
    regions: [
      { id: 'wall', material: 'concrete', box: [0, 0, 100, 500] },
      { id: 'needle', material: 'insulation', box: [100, 0, 112.5, 2147e6] },
    ],
    conditions: [
      { name: 'Inside', type: 'convective', temperature: 20, h: 7.69, tag: 'interior', edges: [['wall', 0]] },
      { name: 'Outside', type: 'convective', temperature: -10, h: 25, tag: 'exterior', edges: [['wall', 2]] },
    ],
  });
  await openProjectFile(app, chooseFile, file, 'needle.korv.json');
  await calculate(app);
  const line = await statusLine(app).textContent();
  const reached = line.match(
    /^⚠ The field cannot be trusted: it reaches (-?[\d.]+) to (-?[\d.]+) °C, outside the -10\.00 to 20\.00 °C of its conditions \((.+)\)$/,
  );
  assert.ok(reached, line);
  // Without sources the steady field lies within -10..20 °C; 1 % of the 30 K range beyond it is no result.
  const [low, high] = [Number(reached[1]), Number(reached[2])];
  assert.ok(low < -10.3 || high > 20.3, line);
  assert.match(reached[3], /^the mesh stopped at the vertex limit; [\d,]+ of [\d,]+ elements have an angle below 15°$/);
  assert.ok(!line.includes('✓'), line);
  const shownMin = await value(app, 'results.minTemp').textContent();
  assert.equal(shownMin, `${reached[1]} °C`);
  await expect(panel(app).locator('.results-untrusted')).toHaveText(line);
  await expect(verdict(app)).toHaveText(/^❌/);
  await expect(check(app, 'temperature-range')).toHaveAttribute('data-status', 'fail');
  await expect(verdictNote(app, 'temperature-range')).toContainText('cannot be trusted');
  // The Results Summary block below the panel, and the summary Copy Summary
  // writes, give the field's range and none of the figures measured on it.
  const summary = await app.evaluate(() =>
    ['val-u-factor', 'val-min-temp', 'val-max-temp', 'val-heat-flow'].map(
      (id) => document.getElementById(id).textContent,
    ),
  );
  assert.deepEqual(summary, ['—', `${reached[1]} °C`, `${reached[2]} °C`, '—']);
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await panel(app).locator('.results-copy-summary').click();
  await expect(statusLine(app)).toHaveText('✓ Summary copied to the clipboard');
  const copied = (await app.evaluate(() => window.navigator.clipboard.readText())).split('\n');
  assert.deepEqual(copied.slice(0, 4), [
    'U-factor\t— W/m²K',
    `Min Temp\t${reached[1]} °C`,
    `Max Temp\t${reached[2]} °C`,
    'Heat Flow\t— W/m',
  ]);
  assert.ok(!copied.some((l) => /^(R-value|fRsi|ψ-value)/.test(l)), copied.join(' | '));
  await shoot(app, 'untrusted-field');

  // A sheet's results table, drawn on the sheet canvas and written to the
  // PDF from the same rows, gives the range and no figure.
  await tab(app, 'sheets');
  await app.click('.tool-strip-btn[data-tool="viewport"]');
  await dragOnSheet(app, [20, 20], [180, 180]);
  await app.click('.tool-strip-btn[data-tool="table"]');
  await clickOnSheet(app, 190, 20);
  await app.keyboard.press('v');
  await shoot(app, 'untrusted-field-sheet');
  const pdf = await download(() => menu(app, 'File', '#btn-export-pdf'));
  const text = execFileSync('pdftotext', ['-layout', '-enc', 'UTF-8', pdf.path, '-'], { encoding: 'utf8' });
  const row = (label) =>
    text
      .split('\n')
      .find((l) => l.trim().startsWith(label))
      ?.trim()
      .split(/\s{2,}/);
  assert.deepEqual(
    ['U-factor', 'Min. temp.', 'Max. temp.', 'Heat flow', 'fRsi'].map(row),
    [
      ['U-factor', '— W/(m²·K)'],
      ['Min. temp.', `${reached[1]} °C`],
      ['Max. temp.', `${reached[2]} °C`],
      ['Heat flow', '— W/m'],
      ['fRsi', '—'],
    ],
    text,
  );
});

test('the window frame at refinement level 1 is not compliant: the refined mesh moves its heat flow by more than 1 %', async ({
  app,
  chooseFile,
}) => {
  // The example saved at refinement level 1, opened as a user opens a file.
  const example = await (await app.request.get('/examples/window-frame.korv.json')).json();
  example.meshSettings = { ...example.meshSettings, refinementLevel: 1 };
  await openProjectFile(app, chooseFile, example, 'window-frame-level-1.korv.json');
  await holdFollowUps(app);
  await tab(app, 'calculate');
  await app.click('.calc-run-btn');
  await expect(statusLine(app)).toHaveText(/^✓ U = /, { timeout: 0 });
  // The results are shown while the checks' own solves wait in the worker.
  await expect(verdict(app)).toHaveText(/^⏳/);
  await expect(check(app, 'mesh-quality')).toHaveAttribute('data-status', 'pending');
  await expect(check(app, 'frsi-threshold')).toHaveAttribute('data-status', 'pending');
  await expect(panel(app).locator('[data-key="results.frsiMould"] .prop-value')).toHaveText('⏳ being computed');
  await unfoldChecks(app);
  await shoot(app, 'refinement-pending');
  await app.evaluate(() => window.__releaseFollowUps());
  await checksSettled(app);

  const coarse = await app.evaluate(() => window.__korvelEditor.results.total_heat_flow);
  const detail = await check(app, 'mesh-quality').locator('.results-check-detail').textContent();
  const change = detail.match(/^Heat flow changes ([\d.]+)% on the mesh refined once more \(([\d,]+) → ([\d,]+) nodes/);
  assert.ok(change, detail);
  // The coarse mesh's Q (3.0923 W/m) is 3.6 % above the converged 2.9852 W/m; the refined one lies between.
  assert.ok(Math.abs(coarse - 3.0923) < 5e-4, `Q = ${coarse}`);
  const refined = coarse / (1 + Number(change[1]) / 100);
  assert.ok(Number(change[1]) >= 1, detail);
  assert.ok(refined > 2.9852 && refined < coarse, `refined Q about ${refined}`);
  await expect(check(app, 'mesh-quality')).toHaveAttribute('data-status', 'fail');
  await expect(verdict(app)).toHaveText(/^❌ Non-compliant/);
  await expect(verdictNote(app, 'mesh-quality')).toContainText('the mesh is too coarse');
  // Solver Convergence says what it checked.
  await expect(check(app, 'solver-convergence').locator('.results-check-detail')).toHaveText(
    /^Relative residual ‖F − K·T‖\/‖F‖ = [\d.]+e-\d+ \(tolerance 1(\.0+)?e-10\)$/,
  );
  // The checks keep their six names in their order.
  assert.deepEqual(
    (await checkStatuses(app)).map(([id]) => id),
    [
      'boundary-conditions',
      'energy-balance',
      'mesh-quality',
      'solver-convergence',
      'frsi-threshold',
      'temperature-range',
    ],
  );
  await shoot(app, 'refinement-fail');
});

test('a mesh that stopped at the vertex limit is not claimed compliant: its refinement was not verified', async ({
  app,
  testPage,
  chooseFile,
}) => {
  // A 3 m by 3 m slab at the finest level: far more vertices than the limit allows.
  const file = await testPage.evaluate(projectFile, {
    regions: [{ id: 'slab', material: 'concrete', box: [0, 0, 3000, 3000] }],
    conditions: [
      { name: 'Inside', type: 'convective', temperature: 20, h: 7.69, tag: 'interior', edges: [['slab', 3]] },
      { name: 'Outside', type: 'convective', temperature: 0, h: 25, tag: 'exterior', edges: [['slab', 1]] },
    ],
    level: 5,
  });
  await openProjectFile(app, chooseFile, file, 'at-the-limit.korv.json');
  const line = await calculate(app);
  // One-dimensional: U = 1 / (1/7.69 + 3/1.8 + 1/25) = 0.5445 W/m²K and the surface temperatures, however coarse the mesh.
  const u = 1 / (1 / 7.69 + 3 / 1.8 + 1 / 25);
  const [surfaceOut, surfaceIn] = [(u * 20) / 25, 20 - (u * 20) / 7.69];
  assert.equal(
    line,
    `✓ U = ${u.toFixed(2)} W/m²K  |  T: ${surfaceOut.toFixed(2)}°C → ${surfaceIn.toFixed(2)}°C  |  ` +
      `Q = ${(u * 3 * 20).toFixed(2)} W/m  ⚠ The mesh stopped at the vertex limit: it is coarser than its settings ask, so the figures are less accurate`,
  );
  await expect(check(app, 'mesh-quality')).toHaveAttribute('data-status', 'warning');
  await expect(check(app, 'mesh-quality').locator('.results-check-detail')).toHaveText(
    /^Not verified: the mesh stopped at the vertex limit, so it cannot be refined to check the heat flow; /,
  );
  await expect(verdictNote(app, 'mesh-quality')).toContainText('Not verified: the mesh stopped at the vertex limit');
  await expect(verdict(app)).toHaveText(/^⚠️ Review required/);
});

test('the energy balance of three sides sums their signed flows and lists each', async ({
  app,
  testPage,
  chooseFile,
}) => {
  // Two insulation slabs 100 mm thick: one from the interior film to an
  // exterior held at -10 °C, one from the interior film to a bottom film at
  // 5 °C without a tag. Each is one-dimensional, so every flow is a hand value.
  const file = await testPage.evaluate(projectFile, {
    regions: [
      { id: 'wall', material: 'insulation', box: [0, 0, 100, 200] },
      { id: 'floor', material: 'insulation', box: [300, 0, 500, 100] },
    ],
    conditions: [
      {
        name: 'Inside',
        type: 'convective',
        temperature: 20,
        h: 7.69,
        tag: 'interior',
        edges: [
          ['wall', 3],
          ['floor', 2],
        ],
      },
      { name: 'Outside', type: 'fixed_temp', temperature: -10, tag: 'exterior', edges: [['wall', 1]] },
      { name: 'Ground', type: 'convective', temperature: 5, h: 5.88, tag: '', edges: [['floor', 0]] },
    ],
  });
  await openProjectFile(app, chooseFile, file, 'three-sides.korv.json');
  await calculate(app);
  const wall = (0.2 * 30) / (1 / 7.69 + 0.1 / 0.04);
  const floor = (0.2 * 15) / (1 / 7.69 + 0.1 / 0.04 + 1 / 5.88);
  await expect(check(app, 'energy-balance')).toHaveAttribute('data-status', 'pass');
  const detail = await check(app, 'energy-balance').locator('.results-check-detail').textContent();
  const sides = detail.match(/ — Inside \+([\d.]+), Outside -([\d.]+), Ground -([\d.]+) W\/m$/);
  assert.ok(sides, detail);
  const [inside, outside, ground] = sides.slice(1).map(Number);
  assert.ok(Math.abs(inside - (wall + floor)) < 1e-3, `${inside} against ${wall + floor}`);
  assert.ok(Math.abs(outside - wall) < 1e-3, `${outside} against ${wall}`);
  assert.ok(Math.abs(ground - floor) < 1e-3, `${ground} against ${floor}`);
  assert.match(detail, /^ΣQ = -?0\.0+\d* W\/m/);
});

test('the balcony is at mould risk at the interior surface resistance 0.25, though not at the heat-flow film', async ({
  app,
}) => {
  await loadExample(app, '3. Balcony Thermal Bridge');
  await calculate(app);
  // At the heat-flow film (Rsi 0.13) fRsi is 0.795; at Rsi 0.25 it is 0.692 (the independent solver gives 0.692).
  await expect(label(app, 'results.frsi')).toHaveText('fRsi (Rsi 0.13 m²K/W)');
  await expect(value(app, 'results.frsi')).toHaveText('0.795');
  await expect(label(app, 'results.frsiMould')).toHaveText('fRsi (Rsi 0.25 m²K/W)');
  await expect(value(app, 'results.frsiMould')).toHaveText('0.692 ❌ (mould risk!)');
  await expect(check(app, 'frsi-threshold')).toHaveAttribute('data-status', 'fail');
  await expect(check(app, 'frsi-threshold').locator('.results-check-detail')).toHaveText(
    'fRsi = 0.692 at Rsi = 0.25 m²K/W — mould risk (EN ISO 13788)',
  );
  await expect(verdict(app)).toHaveText(/^❌/);
  await unfoldChecks(app);
  await shoot(app, 'balcony-mould');
});
