// Shared set-up of the end-to-end tests: a real headless Chromium driven by
// Playwright-core, with a fresh profile for every launch.
/* global document, window, Image, requestAnimationFrame -- readPixels and the waits' checks run in the browser through page.evaluate */
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const baseUrl = process.env.KORVEL_E2E_URL ?? 'http://127.0.0.1:5173';

const CHROMIUM_FLAGS = [
  '--no-sandbox',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

/**
 * Launches Chromium with a fresh profile. `webgpu` adds the flag that gives a
 * (software) WebGPU adapter; `locale` and `colorScheme` set what the page sees
 * as the browser language and the system colour scheme.
 */
export async function launchBrowser({ webgpu = false, locale = 'en-US', colorScheme = 'light', viewport } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'korvel-e2e-'));
  const args = [...CHROMIUM_FLAGS, `--lang=${locale}`];
  if (webgpu) args.push('--enable-unsafe-webgpu', '--enable-features=Vulkan', '--use-angle=swiftshader');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args,
    locale,
    colorScheme,
    viewport: viewport ?? { width: 1280, height: 800 },
  });
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return context;
}

/**
 * Opens `path` on the dev server and records console errors, uncaught page
 * errors and every request that leaves the page's own origin.
 */
export async function openPage(context, path = '/e2e.html', { waitUntil = 'load' } = {}) {
  const page = await context.newPage();
  const consoleErrors = [];
  const foreignRequests = [];
  const origin = new URL(baseUrl).origin;
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(`pageerror: ${error.message}`));
  page.on('request', (request) => {
    const url = request.url();
    if (/^(data|blob|about|chrome|devtools):/.test(url)) return;
    if (new URL(url).origin !== origin) foreignRequests.push(url);
  });
  await page.goto(new URL(path, baseUrl).href, { waitUntil });
  return { page, consoleErrors, foreignRequests };
}

/** Resolves once the editor has started and its tools are set up. */
export const editorReady = (page) =>
  page.waitForFunction(() => window.__korvelEditor?.toolManager, null, { timeout: 60000 });

/** Resolves once the editor's GPU mesh renderer has set itself up. */
export const gpuRendererReady = (page) =>
  page.waitForFunction(() => window.__korvelEditor?.gpuMeshRenderer?.initialized, null, { timeout: 60000 });

/** Resolves once the GPU mesh layer stands first in the canvas box. */
export const gpuLayerReady = (page) =>
  page.waitForFunction(
    () => document.getElementById('canvas-container')?.firstElementChild?.classList.contains('gpu-mesh-layer'),
    null,
    { timeout: 60000 },
  );

/** Resolves after two animation frames of the page: whatever a change asked to draw is drawn. */
export const nextFrames = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

/**
 * Runs `body` on a fresh browser and the started editor. Every confirmation
 * is recorded in `asked` and answered by the next entry a test pushes onto
 * `answers` (false dismisses), accepted when none is waiting. `gpuLayer`
 * also waits for the GPU mesh layer; the other options go to launchBrowser.
 */
export async function withApp(options, body) {
  const { gpuLayer = false, ...launch } = options;
  const context = await launchBrowser(launch);
  try {
    const opened = await openPage(context, '/');
    await editorReady(opened.page);
    if (gpuLayer) await gpuLayerReady(opened.page);
    const answers = [];
    const asked = [];
    opened.page.on('dialog', (dialog) => {
      asked.push(dialog.message());
      const accept = answers.length > 0 ? answers.shift() : true;
      void (accept ? dialog.accept() : dialog.dismiss());
    });
    await body({ ...opened, context, asked, answers });
  } finally {
    await context.close();
  }
}

/** Hovers the menu titled `title` (and the submenu) so the entry shows, then clicks it. */
export async function menu(page, title, entry, submenu) {
  await page.hover(`#menu-bar > .menu-dropdown:has(> .menu-trigger:text-is("${title}"))`);
  if (submenu) await page.hover(`#menu-bar .submenu-trigger:text-is("${submenu}")`);
  await page.click(entry);
  await page.mouse.move(600, 500);
}

export const status = (page) => page.locator('#status-message').textContent();
export const tab = (page, id) => page.click(`#tab-bar .tab[data-tab="${id}"]`);

/** Two quick middle clicks on the canvas fit the model into the view. */
export async function fitView(page) {
  const box = await page.locator('#main-canvas').boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.click(x, y, { button: 'middle' });
  await page.mouse.click(x, y, { button: 'middle' });
}

/**
 * Clicks Calculate (with a solver chosen first, if given) and waits for the
 * run's final status: a result, a warning or an error.
 */
export async function calculate(page, solver, timeout = 120000) {
  await tab(page, 'calculate');
  if (solver) await page.selectOption('.calc-solver', solver);
  await page.click('.calc-run-btn');
  await page.waitForFunction(
    () => {
      const text = document.getElementById('status-message')?.textContent ?? '';
      const button = document.querySelector('.calc-run-btn');
      return button && !button.disabled && (text.startsWith('✓') || text.startsWith('⚠') || text.includes('error'));
    },
    null,
    { timeout },
  );
  return status(page);
}

let downloads;

/** Saves the download the click starts, in a folder of its own; its name and path. */
export async function download(page, click) {
  downloads ??= mkdtempSync(join(tmpdir(), 'korvel-e2e-downloads-'));
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = join(mkdtempSync(join(downloads, 'download-')), file.suggestedFilename());
  await file.saveAs(path);
  return { name: file.suggestedFilename(), path };
}

/** Gives `path` to the file chooser the click opens. */
export async function chooseFile(page, click, path) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), click()]);
  await chooser.setFiles(path);
}

/** Chooses the File menu's example entry `text` and waits until the example has loaded. */
export async function loadExample(page, text) {
  await menu(page, 'File', `.example-file-btn:text-is("${text}")`, 'Example Files ▸');
  await page.waitForFunction(() => document.getElementById('status-message').textContent.startsWith('Loaded "'), null, {
    timeout: 60000,
  });
}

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
