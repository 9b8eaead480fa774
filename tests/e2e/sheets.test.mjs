// Sheets end to end in a real headless Chromium: a layout made by clicks and
// keys, its PDF checked with the outside tools (qpdf, pdfinfo, pdftotext,
// pdftoppm) and compared pixel by pixel with the sheet canvas. The model
// arrives as a saved project file opened through File › Open.
/* global window -- page.evaluate bodies run in the browser */
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { test, expect } from './fixtures.mjs';
import { clickOnSheet, dragOnSheet, openProjectFile, sheetToClient } from './steps.mjs';

const POLISH_TEXT = 'Zażółć gęślą jaźń λ ψ² →';
const COMPANY = 'Biuro Projektowe Łódź';
const AUTHOR = 'Zofia Źdźbło';

/**
 * Runs on the test page: the saved-file text of two regions (concrete,
 * insulation from the library), two conditions and a solved-looking field
 * over them; `viewports` go onto the first sheet as a file may carry them.
 */
async function sheetsModelFile(viewports) {
  const load = window.korvelModule;
  const { gridMesh, evenly, meshLists } = await load('/engine/analysis-test-models.ts');
  const { createDefaultProject } = await load('/model/project.ts');
  const { builtInMaterials } = await load('/model/material-library.ts');
  const { projectSaveText } = await load('/io/project-file.ts');
  const project = createDefaultProject();
  const layerId = project.layers[0].id;
  const box = (x0, x1) => [
    { x: x0, y: 0 },
    { x: x1, y: 0 },
    { x: x1, y: 100 },
    { x: x0, y: 100 },
  ];
  project.regions = [
    { id: 'r1', name: 'Region 1', materialId: 'concrete', vertices: box(0, 120), layerId },
    { id: 'r2', name: 'Region 2', materialId: 'insulation', vertices: box(120, 200), layerId },
  ];
  project.materials = builtInMaterials.filter((m) => m.id === 'concrete' || m.id === 'insulation');
  project.boundaryConditions = [
    {
      id: 'bc1',
      name: 'Wnętrze',
      type: 'convective',
      temperature: 20,
      filmCoefficient: 7.69,
      emissivity: 0,
      tag: 'interior',
      edges: [{ regionId: 'r2', edgeIndex: 1 }],
    },
    {
      id: 'bc2',
      name: 'Exterior',
      type: 'convective',
      temperature: -10,
      filmCoefficient: 25,
      emissivity: 0,
      tag: 'exterior',
      edges: [{ regionId: 'r1', edgeIndex: 3 }],
    },
  ];
  project.sheets[0].viewports.push(...viewports);
  const mesh = gridMesh(evenly(0, 200, 40), evenly(0, 100, 20));
  const lists = meshLists(mesh);
  const results = {
    temperatures: Float64Array.from(lists.nodes, (p) => -10 + (30 * p.x) / 200),
    heat_fluxes: Float64Array.from(lists.triangles.flatMap(() => [1, 0])),
    u_factor: 0.345,
    min_temp: -10,
    max_temp: 20,
    total_heat_flow: 10.35,
    mesh,
    frsi: 0.812,
    frsi_point: { x: 200, y: 50 },
    min_interior_surface_temp: 17.2,
    psi_value: 0.05,
  };
  return projectSaveText(project, results);
}

/** Opens the model as the user opens a saved file. */
async function openModel(page, testPage, chooseFile, viewports = []) {
  await openProjectFile(page, chooseFile, await testPage.evaluate(sheetsModelFile, viewports), 'sheets.korv.json');
  await expect.poll(() => page.evaluate(() => window.__korvelEditor.results !== null)).toBe(true);
}

const activeSheet = (page) => page.evaluate(() => structuredClone(window.__korvelSheets.activeSheet));
const undoDepth = (page) => page.evaluate(() => window.__korvelEditor.undoRedo.undoStack.length);

async function menuEntry(page, menu, id) {
  await page.locator('#menu-bar .menu-trigger', { hasText: menu }).click();
  await page.click(`#${id}`);
}

/** Export PDF from the File menu; the downloaded file's name and path. */
const exportPdf = (page, download) => download(() => menuEntry(page, 'File', 'btn-export-pdf'));

/** qpdf's verdict, each page's size in points, and the text. */
function checkPdf(path) {
  execFileSync('qpdf', ['--check', path]);
  const info = execFileSync('pdfinfo', ['-f', '1', '-l', '99', path], { encoding: 'utf8' });
  const sizes = [...info.matchAll(/Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/g)].map((m) => [
    Number(m[1]),
    Number(m[2]),
  ]);
  const text = execFileSync('pdftotext', ['-enc', 'UTF-8', path, '-'], { encoding: 'utf8' });
  return { sizes, text };
}

const RENDER_DPI = 150;

/** Page 1 rendered at 150 dpi as RGB rows; the picture is written beside the PDF. */
function renderPage(path) {
  const out = path.replace(/\.pdf$/, '-page');
  execFileSync('pdftoppm', ['-r', String(RENDER_DPI), '-f', '1', '-l', '1', '-singlefile', path, out]);
  const data = readFileSync(`${out}.ppm`);
  const header = data.toString('latin1', 0, 64).split(/\s+/);
  const [width, height] = [Number(header[1]), Number(header[2])];
  const start = header.slice(0, 4).join(' ').length + 1;
  return {
    width,
    height,
    at(mmX, mmY) {
      const x = Math.round((mmX * RENDER_DPI) / 25.4);
      const y = Math.round((mmY * RENDER_DPI) / 25.4);
      const i = start + 3 * (y * width + x);
      return [data[i], data[i + 1], data[i + 2]];
    },
    /** The darkest pixel within half a millimetre up or down: thin lines fall between pixel rows. */
    darkestAcross(mmX, mmY) {
      let best = [255, 255, 255];
      for (let dy = -0.5; dy <= 0.5; dy += 0.1) {
        const p = this.at(mmX, mmY + dy);
        if (Math.max(...p) < Math.max(...best)) best = p;
      }
      return best;
    },
  };
}

/** The sheet canvas's pixel at a point of the active sheet. */
async function canvasPixel(page, x, y) {
  return page.evaluate(
    ([sx, sy]) => {
      const canvas = window.__korvelSheets;
      canvas.renderFrame();
      const p = canvas.sheetToScreen(sx, sy);
      return [...canvas.ctx.getImageData(Math.round(p.x), Math.round(p.y), 1, 1).data.slice(0, 3)];
    },
    [x, y],
  );
}

/** The sheet canvas's darkest pixel within two pixels up or down of a point. */
async function canvasDarkestAcross(page, x, y) {
  return page.evaluate(
    ([sx, sy]) => {
      const canvas = window.__korvelSheets;
      canvas.renderFrame();
      const p = canvas.sheetToScreen(sx, sy);
      const column = canvas.ctx.getImageData(Math.round(p.x), Math.round(p.y) - 2, 1, 5).data;
      let best = [255, 255, 255];
      for (let i = 0; i < column.length; i += 4) {
        const rgb = [column[i], column[i + 1], column[i + 2]];
        if (Math.max(...rgb) < Math.max(...best)) best = rgb;
      }
      return best;
    },
    [x, y],
  );
}

function near(actual, expected, tolerance, what) {
  const off = actual.some((v, i) => Math.abs(v - expected[i]) > tolerance);
  assert.ok(!off, `${what}: ${actual} is not within ${tolerance} of ${expected}`);
}

test('a sheet laid out by clicks and keys, exported as one PDF and as all sheets', async ({
  app: page,
  testPage,
  chooseFile,
  download,
  dialogs,
  consoleErrors,
}) => {
  await openModel(page, testPage, chooseFile);
  await page.click('#tab-bar .tab[data-tab="sheets"]');
  // The arrow's label, then the text's, typed into their prompts.
  dialogs.answers.push('Mostek →', POLISH_TEXT);

  // A second sheet: added, renamed, made A3 landscape.
  await page.click('#btn-add-sheet');
  await page.fill('#sheet-name', 'Detal  A ł');
  await page.press('#sheet-name', 'Enter');
  await page.selectOption('#sheet-paper-size', 'A3');
  await page.selectOption('#sheet-orientation', 'portrait');
  await page.selectOption('#sheet-orientation', 'landscape');
  let sheet = await activeSheet(page);
  assert.deepEqual([sheet.name, sheet.paperSize, sheet.orientation], ['Detal  A ł', 'A3', 'landscape']);
  assert.equal(await page.locator('.sheet-select').count(), 2);

  // A viewport dragged out, then scaled to fit the model from the panel's list.
  await page.click('.tool-strip-btn[data-tool="viewport"]');
  await dragOnSheet(page, [20, 20], [220, 140]);
  sheet = await activeSheet(page);
  assert.equal(sheet.viewports.length, 1);
  const vp = sheet.viewports[0];
  assert.ok(Math.abs(vp.width - 200) < 1 && Math.abs(vp.height - 120) < 1, `viewport ${vp.width} × ${vp.height}`);
  assert.deepEqual(vp.modelCenter, { x: 110, y: 50 });
  await page.selectOption('#vp-scale-select', '0.5');
  assert.equal((await activeSheet(page)).viewports[0].modelScale, 0.5);
  await page.selectOption('#vp-scale-select', '1');

  // V chooses the select tool; one drag of the viewport is one undo step.
  await page.keyboard.press('v');
  assert.equal(await page.evaluate(() => window.__korvelSheets.activeTool), 'select');
  assert.equal(await page.locator('.tool-strip-btn.active').getAttribute('data-tool'), 'select');
  const depth = await undoDepth(page);
  await dragOnSheet(page, [120, 80], [130, 85]);
  sheet = await activeSheet(page);
  assert.ok(Math.abs(sheet.viewports[0].x - (vp.x + 10)) < 0.5 && Math.abs(sheet.viewports[0].y - (vp.y + 5)) < 0.5);
  assert.equal(await undoDepth(page), depth + 1);

  // Resized by its handles: the south-east corner, then the west edge (the right edge stays).
  let v = (await activeSheet(page)).viewports[0];
  await dragOnSheet(page, [v.x + v.width, v.y + v.height], [v.x + v.width + 20, v.y + v.height + 10]);
  let w = (await activeSheet(page)).viewports[0];
  assert.ok(Math.abs(w.width - (v.width + 20)) < 0.5 && Math.abs(w.height - (v.height + 10)) < 0.5);
  await dragOnSheet(page, [w.x, w.y + w.height / 2], [w.x - 10, w.y + w.height / 2]);
  v = (await activeSheet(page)).viewports[0];
  assert.ok(Math.abs(v.width - (w.width + 10)) < 0.5 && Math.abs(v.x + v.width - (w.x + w.width)) < 1e-6);
  assert.equal(await undoDepth(page), depth + 3);

  // A dimension, an arrow (its label through the prompt), a text (T key), a table and three legends.
  await page.click('.tool-strip-btn[data-tool="dimension"]');
  await clickOnSheet(page, 20, 170);
  await clickOnSheet(page, 120, 170);
  await page.click('.tool-strip-btn[data-tool="arrow"]');
  await clickOnSheet(page, 300, 60);
  await clickOnSheet(page, 200, 80);
  await page.keyboard.press('t');
  await clickOnSheet(page, 40, 40); // over the viewport
  await page.click('.tool-strip-btn[data-tool="table"]');
  await clickOnSheet(page, 260, 20);
  await clickOnSheet(page, 330, 20);
  await page.click('.tool-strip-btn[data-tool="legend"]');
  await clickOnSheet(page, 260, 100);
  await clickOnSheet(page, 300, 100);
  await clickOnSheet(page, 340, 100);
  await page.keyboard.press('v');
  assert.deepEqual(dialogs.asked, ['Arrow label:', 'Enter text:']);

  // What is drawn on top is picked: the text over the viewport, not the viewport.
  // Far along the text, beyond its anchor's reach: what it drew is what is hit.
  await clickOnSheet(page, 70, 42);
  const picked = await page.evaluate(() => window.__korvelSheets.getSelectedAnnotation()?.type);
  assert.equal(picked, 'text');
  assert.equal(await page.locator('.panel-title', { hasText: 'Text Annotation' }).count(), 1);

  await clickOnSheet(page, 331, 21);
  await page.selectOption('#ann-tabletype', 'materials');
  await clickOnSheet(page, 301, 101);
  await page.selectOption('#ann-legendtype', 'temperature');
  await clickOnSheet(page, 341, 101);
  await page.selectOption('#ann-legendtype', 'boundary');

  // The title block edited in the panel, Polish letters included.
  await page.click('#btn-add-titleblock');
  for (const [id, value] of [
    ['#tb-company', COMPANY],
    ['#tb-author', AUTHOR],
    ['#tb-drawing', 'R-01/ść'],
  ]) {
    await page.fill(id, value);
    await page.press(id, 'Enter');
  }
  sheet = await activeSheet(page);
  assert.equal(sheet.titleBlock.company, COMPANY);
  assert.equal(sheet.titleBlock.project, '1.0');
  assert.deepEqual(
    sheet.annotations.map((a) => a.type),
    ['dimension', 'arrow', 'text', 'table', 'table', 'legend', 'legend', 'legend'],
  );

  // Copy and paste a dimension: the copy moves whole, 10 mm on; Edit > Undo takes it away.
  await clickOnSheet(page, 21, 171);
  await page.keyboard.press('Control+c');
  await page.keyboard.press('Control+v');
  sheet = await activeSheet(page);
  const [original, copy] = sheet.annotations.filter((a) => a.type === 'dimension');
  assert.notEqual(copy.id, original.id);
  assert.deepEqual(
    [copy.x - original.x, copy.y - original.y, copy.data.x2 - original.data.x2, copy.data.y2 - original.data.y2].map(
      Math.round,
    ),
    [10, 10, 10, 10],
  );
  await menuEntry(page, 'Edit', 'btn-undo');
  assert.equal((await activeSheet(page)).annotations.filter((a) => a.type === 'dimension').length, 1);

  // One sheet as PDF: the A3 landscape page, every text back, the canvas's colours.
  // Zoomed in by the wheel, then fitted again from the View menu.
  const zoomBefore = await page.evaluate(() => window.__korvelSheets.viewport.zoom);
  const over = await sheetToClient(page, 200, 150);
  await page.mouse.move(over.x, over.y);
  await page.mouse.wheel(0, -300);
  await page.waitForFunction((z) => window.__korvelSheets.viewport.zoom > z, zoomBefore);
  await menuEntry(page, 'View', 'btn-zoom-fit');
  const fit = await page.evaluate(() => {
    const c = window.__korvelSheets;
    return { zoom: c.viewport.zoom, want: Math.min(c.canvas.width / (420 * 1.15), c.canvas.height / (297 * 1.15)) };
  });
  assert.ok(Math.abs(fit.zoom - fit.want) < 1e-9, `fitted zoom ${fit.zoom}, want ${fit.want}`);
  const single = await exportPdf(page, download);
  assert.equal(single.name, 'korvel_Detal_A_ł.pdf');
  const one = checkPdf(single.path);
  assert.deepEqual(one.sizes, [[1190.55, 841.89]]);
  for (const expected of [
    POLISH_TEXT,
    'Mostek →',
    COMPANY,
    AUTHOR,
    'R-01/ść',
    'U-factor',
    'Ψ',
    'λ W/(m·K)',
    'Concrete',
    'Insulation',
    'Wnętrze',
    '20.00°C',
    'COMPANY',
    'DRAWING NO.',
  ]) {
    assert.ok(one.text.includes(expected), `the PDF's text lacks "${expected}"`);
  }
  assert.match(one.text, /\b10\d\.\d mm\b/, 'the dimension measures about 100 mm');
  assert.equal(await page.locator('#status-message').textContent(), 'Exported PDF');

  const pageImage = renderPage(single.path);
  v = (await activeSheet(page)).viewports[0];
  // Model x = 100 lies between two isotherms; the viewport's centre row.
  const sample = [v.x + v.width / 2 + (100 - 110) * v.modelScale, v.y + v.height / 2 + 7];
  near(pageImage.at(...sample), await canvasPixel(page, ...sample), 24, 'viewport colour');
  const paper = { w: 420, h: 297 };
  const divider = [paper.w - 185 + 30, paper.h - 55 + 25];
  const onLine = pageImage.darkestAcross(...divider);
  assert.ok(Math.max(...onLine) < 140, `the title block's divider is drawn dark in the PDF: ${onLine}`);
  assert.ok(Math.max(...(await canvasDarkestAcross(page, ...divider))) < 140, 'and on the sheet canvas');
  near(pageImage.at(10, 250), [255, 255, 255], 2, 'empty paper');

  // Grid view: a tool acts on the sheet under the pointer, at that sheet's own place.
  await page.click('#btn-view-mode');
  assert.equal(await page.evaluate(() => window.__korvelSheets.viewMode), 'grid');
  await page.click('.tool-strip-btn[data-tool="table"]');
  const firstCell = await page.evaluate(() => {
    const c = window.__korvelSheets;
    const r = c.canvas.getBoundingClientRect();
    const p = c.viewport.worldToScreen(50, -40);
    return { x: r.left + p.x, y: r.top + p.y };
  });
  await page.mouse.click(firstCell.x, firstCell.y);
  const sheets = await page.evaluate(() => structuredClone(window.__korvelEditor.project.sheets));
  assert.equal(sheets[0].annotations.length, 1);
  assert.ok(
    Math.abs(sheets[0].annotations[0].x - 50) < 1.5 && Math.abs(sheets[0].annotations[0].y - 40) < 1.5,
    JSON.stringify(sheets[0].annotations[0]),
  );
  assert.equal(sheets[1].annotations.length, 8);

  const all = await exportPdf(page, download);
  assert.equal(all.name, 'korvel_all_sheets.pdf');
  const both = checkPdf(all.path);
  assert.deepEqual(both.sizes, [
    [841.89, 595.276],
    [1190.55, 841.89],
  ]);
  assert.ok(both.text.includes(POLISH_TEXT) && both.text.includes('Property'));
  assert.equal(await page.locator('#status-message').textContent(), 'Exported 2 sheets to PDF');

  // A double click on a sheet of the grid opens it alone.
  const secondCell = await page.evaluate(() => {
    const c = window.__korvelSheets;
    const g = c.getGridLayout();
    const r = c.canvas.getBoundingClientRect();
    const origin = g.cols > 1 ? { x: g.maxPW + g.gap, y: 0 } : { x: 0, y: g.maxPH + g.gap };
    const p = c.viewport.worldToScreen(origin.x + 100, -(origin.y + 100));
    return { x: r.left + p.x, y: r.top + p.y };
  });
  await page.mouse.dblclick(secondCell.x, secondCell.y);
  assert.deepEqual(
    await page.evaluate(() => [window.__korvelSheets.viewMode, window.__korvelSheets.activeSheet.name]),
    ['single', 'Detal  A ł'],
  );

  // Sheets reordered by dragging their rows: the first dropped on the third.
  await page.click('#btn-add-sheet');
  await page.dragAndDrop('.sheet-drag-item >> nth=0', '.sheet-drag-item >> nth=2');
  assert.deepEqual(await page.locator('.sheet-select').allTextContents(), ['Detal  A ł', 'Sheet 3', 'Sheet 1']);
  assert.deepEqual(consoleErrors, []);
});

test('a viewport far larger than the page is exported at a lower resolution, and the status line says so', async ({
  app: page,
  testPage,
  chooseFile,
  download,
  consoleErrors,
}) => {
  // Sizes as a file may carry them: far beyond any canvas a browser makes.
  await openModel(page, testPage, chooseFile, [
    {
      id: 'vp_9',
      x: -50,
      y: -50,
      width: 20000,
      height: 12000,
      modelCenter: { x: 100, y: 50 },
      modelScale: 50,
      showGeometry: true,
      showMaterialFills: true,
      showMesh: true,
      showTemperatureMap: true,
      showIsotherms: true,
      showFlux: false,
      showBCs: true,
      showBorder: true,
    },
  ]);
  await page.click('#tab-bar .tab[data-tab="sheets"]');
  const file = await exportPdf(page, download);
  assert.equal(file.name, 'korvel_Sheet_1.pdf');
  assert.deepEqual(checkPdf(file.path).sizes, [[841.89, 595.276]]);
  const images = execFileSync('pdfimages', ['-list', file.path], { encoding: 'utf8' })
    .split('\n')
    .slice(2)
    .filter(Boolean);
  assert.equal(images.length, 1);
  const [width, height] = images[0].trim().split(/\s+/).slice(3, 5).map(Number);
  assert.ok(width <= 8192 && height <= 8192 && width * height <= 8192 * 4096, `image ${width} × ${height}`);
  assert.match(await page.locator('#status-message').textContent(), /lower resolution \(\d+ dpi\)/);
  assert.deepEqual(consoleErrors, []);
});
