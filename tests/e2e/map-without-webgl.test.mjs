// A browser without WebGL (Chromium started with WebGL and the 3D interfaces
// switched off): the temperature map and the mesh preview are drawn all the
// same, flat on the 2D canvas in the colours of the temperature ramp, and the
// status line says once that they are drawn without the GPU.
/* global document, window, MutationObserver -- page.evaluate bodies and the init script run in the browser */
import assert from 'node:assert/strict';
import { temperatureColorTriple } from '../../web/render/color-ramp.ts';
import { launchWithProfile } from './browser.mjs';
import { test as base, expect } from './fixtures.mjs';
import { calculate, fitView, loadExample, modelToClient, readPixels, statusLine, tab } from './steps.mjs';

const test = base.extend({
  context: async ({ playwright, baseURL }, use) => {
    const context = await launchWithProfile(playwright.chromium, {
      baseURL,
      args: ['--disable-webgl', '--disable-3d-apis'],
    });
    await use(context);
    await context.close();
  },
});

const farthest = (a, b) => Math.max(...a.map((c, i) => Math.abs(c - b[i])));
const RAMP = Array.from({ length: 513 }, (_, k) => temperatureColorTriple(k / 512).map((c) => 255 * c));
const rampDistance = (rgb) => Math.min(...RAMP.map((c) => farthest(c, rgb)));

/** Every text the status line shows, in order, from the page's first script on. */
function recordStatusLine() {
  window.__statusTexts = [];
  document.addEventListener('DOMContentLoaded', () => {
    const line = document.getElementById('status-message');
    new MutationObserver(() => window.__statusTexts.push(line.textContent)).observe(line, {
      childList: true,
      characterData: true,
      subtree: true,
    });
  });
}

/** A grid of window points over the model's bounding box, 10 % to 90 % of its width and height. */
async function pointsOverModel(page) {
  const b = await page.evaluate(() => {
    const vs = window.__korvelEditor.project.regions.flatMap((r) => r.vertices);
    const xs = vs.map((v) => v.x);
    const ys = vs.map((v) => v.y);
    return { x0: Math.min(...xs), x1: Math.max(...xs), y0: Math.min(...ys), y1: Math.max(...ys) };
  });
  const points = [];
  for (const fx of [0.1, 0.3, 0.5, 0.7, 0.9]) {
    for (const fy of [0.1, 0.3, 0.5, 0.7, 0.9]) {
      points.push(await modelToClient(page, b.x0 + fx * (b.x1 - b.x0), b.y0 + fy * (b.y1 - b.y0)));
    }
  }
  return points;
}

async function sample(page, name, points) {
  const png = await page.screenshot({ path: test.info().outputPath(`${name}.png`) });
  return page.evaluate(readPixels, { data: png.toString('base64'), points });
}

test('the map and the mesh preview are drawn on the 2D canvas, and the status line says so once', async ({
  page,
  consoleErrors,
}) => {
  await page.addInitScript(recordStatusLine);
  await page.goto('/');
  await page.waitForFunction(() => window.__korvelEditor?.toolManager);
  const noGpu = /drawn without the GPU: WebGL is not available$/;
  await expect.poll(() => page.evaluate(() => window.__statusTexts)).toContainEqual(expect.stringMatching(noGpu));
  expect(await page.evaluate(() => document.querySelector('.gpu-mesh-layer'))).toBeNull();

  await loadExample(page, '1. Insulated Wall Section');
  // The preview mesh first: its lines change the picture of the model.
  await tab(page, 'mesh');
  await fitView(page);
  const points = await pointsOverModel(page);
  const bare = await sample(page, 'before-preview', points);
  await page.click('.mesh-generate-btn');
  await expect(page.locator('.mesh-status')).toHaveText(/^✓/);
  const preview = await sample(page, 'preview', points);
  const changed = preview.filter((c, k) => farthest(c, bare[k]) > 10);
  assert.ok(changed.length > 0, `no preview lines over the model: ${JSON.stringify(preview)}`);

  await calculate(page);
  await tab(page, 'results');
  // Lines over the map would fall on some of the points.
  for (const key of ['results.isotherms', 'results.mesh']) await page.click(`.results-switch[data-key="${key}"]`);
  await fitView(page);
  const map = await sample(page, 'map', await pointsOverModel(page));
  const offRamp = map.filter((c) => rampDistance(c) > 40);
  // Region outlines (1 px) may fall on a point or two; the map is everywhere else.
  assert.ok(offRamp.length <= 3, `not in ramp colours: ${JSON.stringify(offRamp)}`);
  // Both ends of the ramp are there: the map spans the wall's temperatures.
  assert.ok(map.some(([r, , b]) => b > 200 && r < 60) && map.some(([r, , b]) => r > 200 && b < 60));

  const texts = await page.evaluate(() => window.__statusTexts);
  assert.equal(texts.filter((t) => noGpu.test(t)).length, 1, JSON.stringify(texts));
  await expect(statusLine(page)).toHaveText(/^✓ U = /);
  expect(consoleErrors).toEqual([]);
});
