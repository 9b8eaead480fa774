// The page's shell in a real headless Chromium: start-up, language, theme and
// the GPU layer's temperature map.
/* global document, window, location, localStorage, getComputedStyle -- page.evaluate bodies run in the browser */
import assert from 'node:assert/strict';
import { test, expect } from './fixtures.mjs';
import { nextFrames, readPixels } from './steps.mjs';

const POLISH_TABS = ['Geometria', 'Materiały', 'Warunki brzegowe', 'Siatka', 'Obliczenia', 'Wyniki', 'Arkusze'];
const ENGLISH_TABS = ['Geometry', 'Materials', 'Boundary', 'Mesh', 'Calculate', 'Results', 'Sheets'];
const TAB_ICONS = ['📐', '🧱', '🌡', '🔺', '▶', '📊', '📄'];

/** Start-up has put the language buttons in. */
const languageButtons = (page) => expect(page.locator('.lang-btn').first()).toBeAttached();

const menuTriggers = (page) => page.locator('#menu-bar > .menu-dropdown > .menu-trigger').allTextContents();
const tabTexts = (page) => page.locator('#tab-bar .tab').allTextContents();

test.describe('started', () => {
  // The GPU layer starts asynchronously (pixi.js is loaded on first use): the
  // fixture waits for its canvas.
  test.use({ gpuLayer: true });

  test('the page starts without console errors and asks no other origin', async ({
    app: page,
    consoleErrors,
    foreignRequests,
  }) => {
    await languageButtons(page);
    assert.deepEqual(consoleErrors, []);
    assert.deepEqual(foreignRequests, []);
    const state = await page.evaluate(() => ({
      outsideScripts: [...document.scripts].filter((s) => s.src && new URL(s.src).origin !== location.origin).length,
      status: document.getElementById('status-message')?.textContent,
      coords: document.getElementById('status-coords')?.textContent,
      zoom: document.getElementById('status-zoom')?.textContent,
      activeTab: document.querySelector('#tab-bar .tab.active')?.getAttribute('data-tab'),
      sheetHidden: document.getElementById('sheet-canvas')?.hidden,
      gpuCanvasFirst: document
        .getElementById('canvas-container')
        ?.firstElementChild?.classList.contains('gpu-mesh-layer'),
      title: document.title,
    }));
    assert.deepEqual(state, {
      outsideScripts: 0,
      status: 'Regions: 0',
      coords: 'X: 0.0  Y: 0.0 mm',
      zoom: 'Zoom: 100%',
      activeTab: 'geometry',
      sheetHidden: true,
      gpuCanvasFirst: true,
      title: 'Korvel — 2D Heat Transfer Analysis',
    });
  });
});

test.describe('in a Polish browser', () => {
  test.use({ locale: 'pl-PL' });

  test('a Polish browser starts in Polish; the toggle relabels menus and tabs and is remembered', async ({
    app: page,
  }) => {
    await languageButtons(page);
    assert.deepEqual(await menuTriggers(page), ['Plik', 'Edycja', 'Widok', 'Informacje']);
    assert.deepEqual(
      await tabTexts(page),
      POLISH_TABS.map((name, i) => `${TAB_ICONS[i]} ${name}`),
    );

    await page.click('.lang-btn[data-lang="en"]');
    assert.deepEqual(await menuTriggers(page), ['File', 'Edit', 'View', 'Info']);
    assert.deepEqual(
      await tabTexts(page),
      ENGLISH_TABS.map((name, i) => `${TAB_ICONS[i]} ${name}`),
    );
    assert.equal(await page.evaluate(() => localStorage.getItem('korvel_lang')), 'en');

    await page.click('.lang-btn[data-lang="pl"]');
    const undo = await page.evaluate(() => {
      const entry = document.getElementById('btn-undo');
      return { text: entry?.textContent, hint: entry?.querySelector('.shortcut')?.textContent };
    });
    assert.deepEqual(undo, { text: 'Cofnij Ctrl+Z', hint: 'Ctrl+Z' });
    assert.equal(await page.locator('#menu-bar .submenu-trigger').first().textContent(), 'Przykładowe pliki ▸');
    assert.equal(await page.getAttribute('.lang-btn[data-lang="pl"]', 'class'), 'lang-btn lang-btn--active');

    await page.reload();
    await languageButtons(page);
    assert.deepEqual(await menuTriggers(page), ['Plik', 'Edycja', 'Widok', 'Informacje']);
  });
});

test.describe('in a German browser', () => {
  test.use({ locale: 'de-DE' });

  test('an English browser starts in English', async ({ app: page }) => {
    await languageButtons(page);
    assert.deepEqual(await menuTriggers(page), ['File', 'Edit', 'View', 'Info']);
  });
});

const themeColours = (page) =>
  page.evaluate(() => {
    const style = getComputedStyle(document.documentElement);
    return {
      theme: document.documentElement.getAttribute('data-theme'),
      textDim: style.getPropertyValue('--text-dim').trim(),
      background: getComputedStyle(document.body).backgroundColor,
      scheme: style.colorScheme,
    };
  });

test.describe('in a light system scheme', () => {
  test.use({ colorScheme: 'light' });

  test('auto follows the system colour scheme; light and dark do not', async ({ app: page }) => {
    await languageButtons(page);
    assert.deepEqual(await themeColours(page), {
      theme: 'auto',
      textDim: '#77a',
      background: 'rgb(240, 240, 245)',
      scheme: 'light',
    });

    const events = await page.evaluate(() => {
      window.__themeEvents = [];
      document.addEventListener('themechange', (e) => window.__themeEvents.push(e.detail));
    });
    assert.equal(events, undefined);
    await page.emulateMedia({ colorScheme: 'dark' });
    // The media-query change event comes with the next rendering step.
    await page.waitForFunction(() => window.__themeEvents.length > 0);
    assert.deepEqual(await themeColours(page), {
      theme: 'auto',
      textDim: '#88a',
      background: 'rgb(15, 15, 26)',
      scheme: 'dark',
    });
    assert.deepEqual(await page.evaluate(() => window.__themeEvents), ['auto']);

    // View › Theme › Light.
    await page.hover('#menu-bar > .menu-dropdown:has(#btn-theme-menu)');
    await page.hover('#btn-theme-menu');
    await page.click('#btn-theme-light');
    await page.mouse.move(600, 500);
    assert.equal((await themeColours(page)).textDim, '#779');
    await page.emulateMedia({ colorScheme: 'light' });
    await nextFrames(page);
    await page.emulateMedia({ colorScheme: 'dark' });
    await nextFrames(page);
    assert.deepEqual(await page.evaluate(() => window.__themeEvents), ['auto', 'light']);
    assert.equal((await themeColours(page)).background, 'rgb(240, 240, 245)');

    await page.reload();
    await languageButtons(page);
    assert.equal((await themeColours(page)).theme, 'light');
  });
});

/**
 * A 20 x 10 grid of squares over 0..200 x 0..100 mm, each cut into two
 * triangles, with a temperature that rises linearly from 0 °C at x = 0 to
 * 100 °C at x = 200: a linear field, so the colour at any point is the ramp
 * colour of x / 200 whatever triangle it falls in.
 */
test('the GPU layer draws a temperature map in the ramp colours', async ({
  testPage: page,
  consoleErrors,
}, testInfo) => {
  const result = await page.evaluate(async () => {
    const { GpuMeshRenderer } = await window.korvelModule('/render/gpu-mesh-layer.ts');
    const { Viewport } = await window.korvelModule('/model/viewport.ts');
    const { temperatureColor } = await window.korvelModule('/render/color-ramp.ts');
    document.body.style.margin = '0';
    const box = document.createElement('div');
    Object.assign(box.style, { position: 'relative', width: '400px', height: '240px', background: '#000' });
    document.body.append(box);

    const nodes = [];
    const temperatures = [];
    for (let j = 0; j <= 10; j++) {
      for (let i = 0; i <= 20; i++) {
        nodes.push({ x: i * 10, y: j * 10 });
        temperatures.push(i * 5);
      }
    }
    const triangles = [];
    const at = (i, j) => j * 21 + i;
    for (let j = 0; j < 10; j++) {
      for (let i = 0; i < 20; i++) {
        triangles.push({ n0: at(i, j), n1: at(i + 1, j), n2: at(i + 1, j + 1), region_index: 0 });
        triangles.push({ n0: at(i, j), n1: at(i + 1, j + 1), n2: at(i, j + 1), region_index: 0 });
      }
    }
    // x, y per node; n0, n1, n2, region index per triangle, as the layer takes the mesh.
    const mesh = {
      nodeXY: Float64Array.from(nodes.flatMap((p) => [p.x, p.y])),
      triangleCorners: Uint32Array.from(triangles.flatMap((t) => [t.n0, t.n1, t.n2, t.region_index])),
    };
    const viewport = new Viewport();
    viewport.resize(400, 240);
    viewport.zoomToFit([
      {
        vertices: [
          { x: 0, y: 0 },
          { x: 200, y: 100 },
        ],
      },
    ]);

    const layer = new GpuMeshRenderer();
    await layer.init(box, 400, 240);
    layer.renderResults(mesh, temperatures, viewport, 0, 100, false);
    const expected = [0.05, 0.2, 0.37, 0.5, 0.63, 0.8, 0.95].map((f) => {
      const screen = viewport.worldToScreen(f * 200, 37);
      return { x: Math.round(screen.x), y: Math.round(screen.y), f, colour: temperatureColor(f) };
    });
    window.__gpuTest = { layer, mesh, triangles, temperatures, viewport };
    return { expected, renderer: layer.app.renderer.name };
  });
  assert.deepEqual(consoleErrors, []);
  assert.equal(result.renderer, 'webgl');

  const png = await page.screenshot({
    path: testInfo.outputPath('gpu-temperature-map.png'),
    clip: { x: 0, y: 0, width: 400, height: 240 },
  });
  const pixels = await page.evaluate(readPixels, { data: png.toString('base64'), points: result.expected });

  result.expected.forEach(({ f, colour }, k) => {
    const want = colour.match(/\d+/g).map(Number);
    const got = pixels[k];
    const worst = Math.max(...want.map((c, i) => Math.abs(c - got[i])));
    // Linear filtering of a 256-texel texture and 8-bit output: a few units.
    assert.ok(worst <= 8, `fraction ${f}: drew rgb(${got}) for ${colour}`);
  });

  // Every frame rebuilds the picture: the old mesh and its GPU buffers must
  // go, or memory grows with every frame. A zero range leaves the layer empty.
  const frames = await page.evaluate(() => {
    const { layer, mesh, temperatures, viewport } = window.__gpuTest;
    const liveBuffers = () => Object.values(layer.app.renderer.buffer._managedBuffers.items).filter(Boolean).length;
    const draw = (frames) => {
      for (let k = 0; k < frames; k++) layer.renderResults(mesh, temperatures, viewport, 0, 100, k % 2 === 0);
    };
    draw(4);
    const first = liveBuffers();
    draw(50);
    layer.renderResults(mesh, temperatures, viewport, 0, 100, false);
    const after = liveBuffers();
    const children = layer.app.stage.children.length;
    layer.renderResults(mesh, temperatures, viewport, 50, 50, true);
    return { first, after, children, emptied: layer.currentMesh === null && layer.app.stage.children.length === 2 };
  });
  await page.evaluate(() => {
    const { layer, mesh, temperatures, viewport } = window.__gpuTest;
    layer.renderResults(mesh, temperatures, viewport, 0, 100, true);
  });
  await page.screenshot({
    path: testInfo.outputPath('gpu-temperature-map-mesh.png'),
    clip: { x: 0, y: 0, width: 400, height: 240 },
  });
  assert.equal(frames.after, frames.first);
  assert.equal(frames.children, 3); // the map and the two wireframe objects (edges of one triangle, shared edges)
  assert.equal(frames.emptied, true);

  // The preview mesh coloured by quality: flat red below 15°, green from 25°.
  const quality = await page.evaluate(() => {
    const { layer, mesh, triangles, viewport } = window.__gpuTest;
    const angles = triangles.map((_, t) => (t % 2 === 0 ? 10 : 30));
    layer.renderMeshPreview(mesh, viewport, angles, true);
    // Centroids of the two triangles of the cell at (100..110, 50..60).
    return [viewport.worldToScreen(100 + 20 / 3, 50 + 10 / 3), viewport.worldToScreen(100 + 10 / 3, 50 + 20 / 3)].map(
      ({ x, y }) => ({ x: Math.round(x), y: Math.round(y) }),
    );
  });
  const previewPng = await page.screenshot({ clip: { x: 0, y: 0, width: 400, height: 240 } });
  const previewPixels = await page.evaluate(readPixels, { data: previewPng.toString('base64'), points: quality });
  // 40 % of red (220, 50, 50) and of green (50, 180, 80) over the black page.
  [
    [88, 20, 20],
    [20, 72, 32],
  ].forEach((want, k) => {
    const worst = Math.max(...want.map((c, i) => Math.abs(c - previewPixels[k][i])));
    assert.ok(worst <= 6, `quality triangle ${k}: drew rgb(${previewPixels[k]}) for rgb(${want})`);
  });
});

/**
 * A solved model: a 200 x 100 mm wall of concrete (left half) and insulation
 * (right half), 20 °C inside on the left, 0 °C outside on the right, meshed by
 * hand and assembled, solved and post-processed by the engine. The GPU layer
 * draws its temperatures; sampled pixels must show the ramp colour of the
 * temperature interpolated at that point.
 */
test('the GPU layer draws the temperature map of a solved model', async ({
  testPage: page,
  consoleErrors,
}, testInfo) => {
  const solved = await page.evaluate(async () => {
    const load = window.korvelModule;
    const { loadEngineModule } = await load('/engine/engine-module.ts');
    const { assembleSystem } = await load('/engine/assembler.ts');
    const { solveCholesky } = await load('/engine/solvers.ts');
    const { computePostProcess } = await load('/engine/postprocess.ts');
    const { GpuMeshRenderer } = await load('/render/gpu-mesh-layer.ts');
    const { Viewport } = await load('/model/viewport.ts');
    const { temperatureColor } = await load('/render/color-ramp.ts');
    const { twoMaterialWall } = await load('/engine/analysis-test-models.ts');
    if (!(await loadEngineModule())) return { error: 'engine module did not load' };

    const { regions, conditions, materials, mesh } = twoMaterialWall(20);
    const system = assembleSystem(regions, conditions, materials, mesh);
    const temperatures = solveCholesky(system.cooMap, system.F, system.N);
    const results = computePostProcess(regions, conditions, materials, mesh, temperatures);

    document.body.style.margin = '0';
    const box = document.createElement('div');
    Object.assign(box.style, { position: 'relative', width: '400px', height: '240px', background: '#000' });
    document.body.append(box);
    const viewport = new Viewport();
    viewport.resize(400, 240);
    viewport.zoomToFit(regions);
    const layer = new GpuMeshRenderer();
    await layer.init(box, 400, 240);
    const { min_temp: min, max_temp: max } = results;
    layer.renderResults(results.mesh, results.temperatures, viewport, min, max, false);

    // The solved field inside its triangle at a model point (linear per triangle).
    const temperatureAt = (x, y) => {
      const { nodeXY: xy, triangleCorners: corners } = results.mesh;
      for (let k = 0; k < corners.length; k += 4) {
        const t = { n0: corners[k], n1: corners[k + 1], n2: corners[k + 2] };
        const [a, b, c] = [t.n0, t.n1, t.n2].map((n) => ({ x: xy[2 * n], y: xy[2 * n + 1] }));
        const d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        const l1 = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
        const l2 = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
        const l3 = 1 - l1 - l2;
        if (l1 >= 0 && l2 >= 0 && l3 >= 0) {
          const T = results.temperatures;
          return l1 * T[t.n0] + l2 * T[t.n1] + l3 * T[t.n2];
        }
      }
      return NaN;
    };
    const samples = [13, 47, 88, 104, 131, 162, 197].map((x) => {
      const s = viewport.worldToScreen(x, 33);
      const T = temperatureAt(x, 33);
      return { x: Math.round(s.x), y: Math.round(s.y), T, colour: temperatureColor((T - min) / (max - min)) };
    });
    return { min, max, u: results.u_factor, samples };
  });
  assert.equal(solved.error, undefined, solved.error);
  assert.deepEqual(consoleErrors, []);
  // Nearly all the temperature drop is across the insulation.
  assert.ok(
    solved.max > 19 && solved.max < 20 && solved.min > 0 && solved.min < 1,
    `range ${solved.min}..${solved.max}`,
  );

  const png = await page.screenshot({
    path: testInfo.outputPath('gpu-solved-wall.png'),
    clip: { x: 0, y: 0, width: 400, height: 240 },
  });
  const pixels = await page.evaluate(readPixels, { data: png.toString('base64'), points: solved.samples });
  solved.samples.forEach(({ T, colour }, k) => {
    const want = colour.match(/\d+/g).map(Number);
    const got = pixels[k];
    const worst = Math.max(...want.map((c, i) => Math.abs(c - got[i])));
    assert.ok(worst <= 8, `${T.toFixed(2)} °C: drew rgb(${got}) for ${colour}`);
  });
});
