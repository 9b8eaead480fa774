// The steps the journeys share: a fresh page, the menus found by their entry
// (so they work in every language), the wall drawn from nothing by typed
// sizes, a calculation, downloads and file choosers, and the screenshot
// pixels a journey checks. Only real input acts; the editor is read to assert.
/* global document, window, getComputedStyle -- page.evaluate bodies run in the browser */
import assert from 'node:assert/strict';
import { en } from '../../web/common/translations-en.ts';
import { pl } from '../../web/common/translations-pl.ts';
import { builtInMaterials } from '../../web/model/material-library.ts';
import { bcPresets } from '../../web/model/bc-presets.ts';
import { test as base } from './fixtures.mjs';
import { fitView, modelToClient, readPixels, shotPath, tab } from './steps.mjs';

export { calculate, fitView, status, tab } from './steps.mjs';

/** The journeys' test: the program started with the GPU layer up, every confirmation accepted and recorded. */
export const test = base.extend({ gpuLayer: true });

/** Opens the menu that holds the entry (by id or selector), then clicks it. */
export async function menu(page, entry, submenu) {
  const selector = entry.startsWith('#') || entry.startsWith('.') ? entry : `#${entry}`;
  await page.hover(`#menu-bar > .menu-dropdown:has(${selector})`);
  if (submenu) await page.hover(`#menu-bar .submenu-trigger:has-text("${submenu}")`);
  await page.click(selector);
  await page.mouse.move(640, 790);
}

/** The page's own string tables, for the texts a journey expects to read. */
export const stringTables = () => ({ en, pl });

/** Window point of a model point (mm), through the page's camera. */
export const toClient = modelToClient;

export async function clickModel(page, x, y) {
  const p = await toClient(page, x, y);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await page.mouse.up();
}

/** A click on an empty corner of the canvas: takes the focus from any field. */
export const blurToCanvas = (page) => page.click('#main-canvas', { position: { x: 5, y: 5 } });

/** The U, Q and temperatures the status line reads after a run. */
export function parseRunStatus(text) {
  const m = /^✓ U = (-?[\d.]+) W\/m²K {2}\| {2}T: (-?[\d.]+)°C → (-?[\d.]+)°C {2}\| {2}Q = (-?[\d.]+) W\/m$/.exec(text);
  assert.ok(m, `not a run status: ${text}`);
  return { u: Number(m[1]), tMin: Number(m[2]), tMax: Number(m[3]), q: Number(m[4]) };
}

/**
 * Saves a screenshot and reads the colours at the given model points from the
 * picture itself (decoded by the page), so a check sees what the user sees.
 */
export async function shotColours(page, name, modelPoints = []) {
  const png = await page.screenshot({ path: shotPath(name) });
  const points = [];
  for (const [x, y] of modelPoints) points.push(await toClient(page, x, y));
  return page.evaluate(readPixels, { data: png.toString('base64'), points });
}

/** Every visible text and tooltip in the window that looks like a translation key. */
export function rawKeysShown(page) {
  return page.evaluate(() => {
    const key = /^[a-z]+(\.[a-zA-Z0-9]+)+$/;
    const found = [];
    for (const element of document.querySelectorAll('body *')) {
      if (element.closest('[hidden]') || getComputedStyle(element).display === 'none') continue;
      if (element.tagName === 'SCRIPT' || element.tagName === 'STYLE') continue;
      const title = element.getAttribute('title');
      if (title && key.test(title.replace(/ \([A-Z]\)$/, ''))) found.push(`title: ${title}`);
      const placeholder = element.getAttribute('placeholder');
      if (placeholder && key.test(placeholder)) found.push(`placeholder: ${placeholder}`);
      for (const node of element.childNodes) {
        const text = node.nodeType === 3 ? node.textContent.trim() : '';
        if (text && key.test(text)) found.push(text);
      }
    }
    return found;
  });
}

/** The wall: 300 mm of masonry and 100 mm of insulation, 500 mm high; interior left, exterior right. */
export const WALL = {
  masonry: { layer: 'layer-1', material: 'solid-brick', x0: 0, width: 300 },
  insulation: { layer: 'layer-3', material: 'mineral-wool', x0: 300, width: 100 },
  height: 500,
};

/** What undo and redo must bring back: the model's parts the user changed, one step at a time. */
export const modelState = (page) =>
  page.evaluate(() => {
    const p = window.__korvelEditor.project;
    return structuredClone({
      layers: p.layers,
      regions: p.regions,
      materials: p.materials,
      boundaryConditions: p.boundaryConditions,
    });
  });

/**
 * Builds the wall from an empty project by real input. `onStep` is called
 * after each user step with a name, so a journey can keep what it showed.
 */
export async function drawWall(page, onStep = async () => {}) {
  for (const part of [WALL.masonry, WALL.insulation]) {
    await tab(page, 'geometry');
    const row = `.layer-row[data-layer-id="${part.layer}"]`;
    await page.click(`${row} .layer-name`);
    await page.selectOption(`${row} .layer-material-select`, part.material);
    await onStep(`${part.material} on ${part.layer}`);
    await blurToCanvas(page);
    await page.keyboard.press('r');
    await clickModel(page, part.x0, 0);
    await page.waitForSelector('#dim-w:focus');
    await page.keyboard.type(String(part.width));
    await page.keyboard.press('Tab');
    await page.keyboard.type(String(WALL.height));
    await page.keyboard.press('Enter');
    await page.keyboard.press('v');
    await onStep(`${part.material} rectangle`);
  }
  await fitView(page);
  await blurToCanvas(page);
  await tab(page, 'boundary');
  // Edge 3 of the masonry is its left side, edge 1 of the insulation its right side.
  for (const [preset, x] of [
    ['2', WALL.masonry.x0],
    ['3', WALL.insulation.x0 + WALL.insulation.width],
  ]) {
    await page.selectOption('#bc-preset-select', preset);
    await onStep(`preset ${preset}`);
    await blurToCanvas(page);
    await clickModel(page, x, WALL.height / 2);
    await onStep(`edge at x = ${x}`);
  }
}

/** The exact U of the wall: 1 / (Rsi + Σ d/λ + Rse) with the library's materials and the CEN presets. */
export function exactWallU() {
  const lambda = (id) => builtInMaterials.find((m) => m.id === id).conductivity;
  const h = (name) => bcPresets.find((p) => p.name === name).filmCoefficient;
  const layers = [WALL.masonry, WALL.insulation].reduce((r, m) => r + m.width / 1000 / lambda(m.material), 0);
  return 1 / (1 / h('CEN Interior') + layers + 1 / h('CEN Exterior'));
}
