// The user's steps the end-to-end tests share: menus, tabs, the view fit, a
// calculation, an example opened from the File menu, a project file opened
// through Open's file chooser, and the points and pixels a check reads.
/* global document, window, Image, requestAnimationFrame -- readPixels and the waits' checks run in the browser through page.evaluate */
import { writeFileSync } from 'node:fs';
import { test, expect } from './fixtures.mjs';

/** Hovers the menu titled `title` (and the submenu) so the entry shows, then clicks it. */
export async function menu(page, title, entry, submenu) {
  await page.hover(`#menu-bar > .menu-dropdown:has(> .menu-trigger:text-is("${title}"))`);
  if (submenu) await page.hover(`#menu-bar .submenu-trigger:text-is("${submenu}")`);
  await page.click(entry);
  await page.mouse.move(600, 500);
}

export const statusLine = (page) => page.locator('#status-message');
export const status = (page) => statusLine(page).textContent();
export const tab = (page, id) => page.click(`#tab-bar .tab[data-tab="${id}"]`);

/**
 * View › Zoom to Fit (found by its entry, in every language). The two quick
 * middle clicks that also fit count as one gesture only within 400 ms, which
 * a loaded machine does not keep.
 */
export async function fitView(page) {
  await page.hover('#menu-bar > .menu-dropdown:has(#btn-zoom-fit)');
  await page.click('#btn-zoom-fit');
  await page.mouse.move(640, 790);
}

/** A run's final status line: a result, a warning or an error. */
const FINAL_STATUS = /^[✓⚠]|error/;

/**
 * Clicks Calculate (with a solver chosen first, if given) and waits, without
 * a limit of its own, for the run's final status (a result, a warning or an
 * error) and for the checks it runs after its results are shown; then for the
 * GPU layer's map.
 */
export async function calculate(page, solver) {
  await tab(page, 'calculate');
  if (solver) await page.selectOption('.calc-solver', solver);
  await page.click('.calc-run-btn');
  await expect(page.locator('.calc-run-btn')).toBeEnabled({ timeout: 0 });
  await expect(statusLine(page)).toHaveText(FINAL_STATUS, { timeout: 0 });
  const text = await status(page);
  await checksSettled(page);
  await gpuPictureShown(page);
  return text;
}

/** Waits until the GPU layer shows the map it was last asked for (a large one is shown once the GL has drawn it). */
export const gpuPictureShown = (page) =>
  expect
    .poll(() => page.evaluate(() => !window.__korvelEditor?.gpuMeshRenderer?.picturePending?.()), { timeout: 60000 })
    .toBe(true);

/** Waits, without a limit of its own, until no result check is still being solved in the worker. */
export const checksSettled = (page) =>
  expect(page.locator('.results-check[data-status="pending"]')).toHaveCount(0, { timeout: 0 });

/** Chooses the File menu's example entry `text` and waits until the example has loaded. */
export async function loadExample(page, text) {
  // The status line may still say "Loaded" of an example before: the project
  // that replaces the one before is what tells the new example is in.
  await page.evaluate(() => (window.__projectBeforeExample = window.__korvelEditor.project));
  await menu(page, 'File', `.example-file-btn:text-is("${text}")`, 'Example Files ▸');
  await expect
    .poll(() => page.evaluate(() => window.__korvelEditor.project !== window.__projectBeforeExample))
    .toBe(true);
  await expect(statusLine(page)).toHaveText(/^Loaded "/);
}

/**
 * Opens a project through File › Open's file chooser, as the user opens a
 * file: `project` is written to `name` in the test's own folder first.
 */
export async function openProjectFile(page, chooseFile, project, name = 'detail.korv.json') {
  const path = test.info().outputPath(name);
  writeFileSync(path, typeof project === 'string' ? project : JSON.stringify(project));
  // A successful Open says nothing on the status line: the editor's project is
  // what changes.
  await page.evaluate(() => (window.__projectBeforeOpen = window.__korvelEditor.project));
  // Found by its entry, so it opens the menu in every language.
  await chooseFile(async () => {
    await page.hover('#menu-bar > .menu-dropdown:has(#btn-load)');
    await page.click('#btn-load');
    await page.mouse.move(600, 500);
  }, path);
  await expect.poll(() => page.evaluate(() => window.__korvelEditor.project !== window.__projectBeforeOpen)).toBe(true);
}

/** The text of an example project, as the page serves it. */
export async function exampleText(page, name) {
  const response = await page.request.get(`/examples/${name}`);
  expect(response.ok()).toBe(true);
  return response.text();
}

/** Runs the open validation dialog with the solver chosen, and waits for its verdict or its error. */
export async function validateWith(page, solver) {
  await page.selectOption('.validation-solver', solver);
  await page.click('.validation-run-btn');
  await page
    .locator('#validation-content .validation-status, #validation-content .validation-error')
    .first()
    .waitFor({ timeout: 0 });
}

/** Resolves after two animation frames of the page: whatever a change asked to draw is drawn. */
export const nextFrames = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

/** Where a test keeps a screenshot: its own output folder, made anew each run. */
export const shotPath = (name) => test.info().outputPath(`${name}.png`);

/** Waits until the editor's GPU mesh renderer has set itself up. */
export const gpuRendererReady = (page) =>
  expect.poll(() => page.evaluate(() => window.__korvelEditor?.gpuMeshRenderer?.initialized === true)).toBe(true);

/** The window point of a model point (mm) on the main canvas, through the page's camera. */
export function modelToClient(page, x, y) {
  return page.evaluate(
    ([mx, my]) => {
      const editor = window.__korvelEditor;
      const rect = editor.canvas.getBoundingClientRect();
      const p = editor.viewport.worldToScreen(mx, my);
      return { x: rect.left + p.x, y: rect.top + p.y };
    },
    [x, y],
  );
}

/**
 * Draws a rectangle with the rectangle tool, by a drag between two points of
 * the main canvas (CSS pixels from its corner); with `thenEscape`, Escape
 * after it, as a user lets the tool go.
 */
export async function drawRectangle(page, [x0, y0], [x1, y1], { thenEscape = false } = {}) {
  await page.keyboard.press('r');
  const box = await page.locator('#main-canvas').boundingBox();
  await page.mouse.move(box.x + x0, box.y + y0);
  await page.mouse.down();
  await page.mouse.move(box.x + x1, box.y + y1, { steps: 4 });
  await page.mouse.up();
  if (thenEscape) await page.keyboard.press('Escape');
}

/** Moves the mouse to a model point (mm) on the main canvas, in `steps` moves. */
export async function moveTo(page, x, y, steps = 1) {
  const p = await modelToClient(page, x, y);
  await page.mouse.move(p.x, p.y, { steps });
}

/** Clicks a model point (mm) on the main canvas. */
export async function clickAt(page, x, y) {
  await moveTo(page, x, y);
  await page.mouse.down();
  await page.mouse.up();
}

/** Drags on the main canvas from one model point `[x, y]` (mm) to another, the pointer moving in `steps` moves. */
export async function dragFromTo(page, from, to, steps = 5) {
  await moveTo(page, ...from);
  await page.mouse.down();
  await moveTo(page, ...to, steps);
  await page.mouse.up();
}

/** The window point of a point (mm) of the sheet canvas's active sheet. */
export function sheetToClient(page, x, y) {
  return page.evaluate(
    ([sx, sy]) => {
      const canvas = window.__korvelSheets;
      const r = canvas.canvas.getBoundingClientRect();
      const p = canvas.sheetToScreen(sx, sy);
      return { x: r.left + p.x, y: r.top + p.y };
    },
    [x, y],
  );
}

/** Clicks the point (mm) of the active sheet. */
export async function clickOnSheet(page, x, y) {
  const p = await sheetToClient(page, x, y);
  await page.mouse.click(p.x, p.y);
}

/** Drags on the active sheet from one point `[x, y]` (mm) to another, the pointer moving in `steps` moves. */
export async function dragOnSheet(page, [x0, y0], [x1, y1], steps = 8) {
  const a = await sheetToClient(page, x0, y0);
  const b = await sheetToClient(page, x1, y1);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps });
  await page.mouse.up();
}

/**
 * Runs in the page (through page.evaluate): the RGB (or with `channels: 4`
 * the RGBA) of each point, in whole pixels, of a PNG given as base64 (a
 * screenshot or a downloaded file).
 */
export async function readPixels({ data, points, channels = 3 }) {
  const image = new Image();
  image.src = `data:image/png;base64,${data}`;
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = image.width;
  canvas.height = image.height;
  const ctx = canvas.getContext('2d');
  ctx.drawImage(image, 0, 0);
  return points.map(({ x, y }) => [...ctx.getImageData(Math.floor(x), Math.floor(y), 1, 1).data.slice(0, channels)]);
}

/**
 * Runs `body(korvelModule, arg)` in a module worker of the test page (`page`
 * is the `testPage` fixture): { ok, value } or { ok: false, message }.
 */
export const runInWorker = (page, body, arg) =>
  page.evaluate(
    ({ source, arg }) =>
      new Promise((done) => {
        const worker = window.startModuleWorker();
        worker.onmessage = ({ data }) => {
          worker.terminate();
          done(data);
        };
        worker.onerror = (event) => done({ ok: false, message: event.message || 'worker failed to start' });
        worker.postMessage({ source, arg });
      }),
    { source: body.toString(), arg },
  );
