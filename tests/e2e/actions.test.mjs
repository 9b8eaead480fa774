// The page's commands through real keys, menu clicks and strip buttons: a
// menu hint or a tooltip letter is the key that does the same; Delete and the
// zooms act on what the tab shows; the menus in every theme.
/* global window, document, getComputedStyle */
import assert from 'node:assert/strict';
import { test, expect } from './fixtures.mjs';
import { dragOnSheet, drawRectangle, menu, sheetToClient, shotPath, tab } from './steps.mjs';

const regionCount = (page) => page.evaluate(() => window.__korvelEditor.project.regions.length);
const activeTool = (page) => page.evaluate(() => window.__korvelEditor.toolManager.active.name);

/** The key a hint names, as the keyboard presses it: "Ctrl+Shift+Z" is Control+Shift+z, "Del" is Delete. */
const keyOfHint = (hint) =>
  hint
    .split('+')
    .map(
      (part) =>
        ({ Ctrl: 'Control', Del: 'Delete', Esc: 'Escape' })[part] ?? (part.length === 1 ? part.toLowerCase() : part),
    )
    .join('+');

/** The hint an Edit entry shows, read with the menu open, as the user reads it. */
async function hintOf(page, id) {
  await page.hover('#menu-bar > .menu-dropdown:has(#btn-undo)');
  const hint = await page.locator(`#${id} > .shortcut`).textContent();
  await page.mouse.move(600, 500);
  return hint;
}

async function clickCanvas(page, x, y) {
  const box = await page.locator('#main-canvas').boundingBox();
  await page.mouse.click(box.x + x, box.y + y);
}

test('the Edit menu’s hints are the keys that do what its entries do; Delete by key and by menu', async ({
  app: page,
}) => {
  await drawRectangle(page, [200, 200], [280, 260], { thenEscape: true });
  await drawRectangle(page, [320, 200], [400, 260], { thenEscape: true });
  await drawRectangle(page, [440, 200], [520, 260], { thenEscape: true });
  assert.equal(await regionCount(page), 3);
  const hints = {};
  for (const id of ['btn-undo', 'btn-redo', 'btn-delete']) hints[id] = await hintOf(page, id);
  assert.deepEqual(hints, { 'btn-undo': 'Ctrl+Z', 'btn-redo': 'Ctrl+Shift+Z', 'btn-delete': 'Del' });

  // Nothing selected: Delete by key and by menu leave every region.
  await clickCanvas(page, 600, 400);
  await page.keyboard.press(keyOfHint(hints['btn-delete']));
  await menu(page, 'Edit', '#btn-delete');
  assert.equal(await regionCount(page), 3);

  await clickCanvas(page, 240, 230);
  await page.keyboard.press(keyOfHint(hints['btn-delete']));
  assert.equal(await regionCount(page), 2);
  await clickCanvas(page, 360, 230);
  await menu(page, 'Edit', '#btn-delete');
  assert.equal(await regionCount(page), 1);

  await menu(page, 'Edit', '#btn-undo');
  assert.equal(await regionCount(page), 2);
  await page.keyboard.press(keyOfHint(hints['btn-undo']));
  assert.equal(await regionCount(page), 3);
  await page.keyboard.press(keyOfHint(hints['btn-redo']));
  assert.equal(await regionCount(page), 2);
  await menu(page, 'Edit', '#btn-redo');
  assert.equal(await regionCount(page), 1);
});

test('each drawing tool’s tooltip letter chooses it, and its button shows it chosen', async ({ app: page }) => {
  await page.mouse.move(600, 400);
  for (const tool of ['polygon', 'rectangle', 'select']) {
    const title = await page.getAttribute(`.tool-strip-btn[data-tool="${tool}"]`, 'title');
    const letter = /\((.)\)$/.exec(title)?.[1];
    assert.ok(letter, `${tool}: ${title}`);
    await page.keyboard.press(letter.toLowerCase());
    assert.equal(await activeTool(page), tool);
    await expect(page.locator('.tool-strip-btn.active')).toHaveAttribute('data-tool', tool);
  }
});

const camera = (page) =>
  page.evaluate(() => {
    const c = window.__korvelSheets;
    return { zoom: c.viewport.zoom, x: c.viewport.offsetX, y: c.viewport.offsetY };
  });

/** A viewport drawn on the active sheet with the viewport tool, chosen by the letter its tooltip shows. */
async function drawViewport(page, [x0, y0], [x1, y1]) {
  const title = await page.getAttribute('.tool-strip-btn[data-tool="viewport"]', 'title');
  await page.keyboard.press(/\((.)\)$/.exec(title)[1].toLowerCase());
  await expect(page.locator('.tool-strip-btn.active')).toHaveAttribute('data-tool', 'viewport');
  await dragOnSheet(page, [x0, y0], [x1, y1], 6);
  await page.keyboard.press('v');
  await expect(page.locator('.tool-strip-btn.active')).toHaveAttribute('data-tool', 'select');
}

async function clickSheet(page, x, y) {
  const at = await sheetToClient(page, x, y);
  await page.mouse.click(at.x, at.y);
}

const viewportIds = (page) => page.evaluate(() => window.__korvelSheets.activeSheet.viewports.map((v) => v.id));

test('on the sheets tab Delete and the zooms act on the sheet, by key and by menu', async ({ app: page }) => {
  await drawRectangle(page, [200, 200], [280, 260], { thenEscape: true });
  await clickCanvas(page, 240, 230);
  await tab(page, 'sheets');
  await drawViewport(page, [20, 20], [120, 90]);
  await drawViewport(page, [150, 20], [250, 90]);
  const [first, second] = await viewportIds(page);
  assert.ok(first && second);

  // Edit › Delete Selected removes the selected viewport, not the region selected on the geometry tab.
  await clickSheet(page, 60, 50);
  await menu(page, 'Edit', '#btn-delete');
  assert.deepEqual(await viewportIds(page), [second]);
  assert.equal(await regionCount(page), 1);
  await clickSheet(page, 200, 50);
  await page.keyboard.press(keyOfHint(await hintOf(page, 'btn-delete')));
  assert.deepEqual(await viewportIds(page), []);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await viewportIds(page), [second]);
  assert.equal(await regionCount(page), 1);

  // Zoom 100 % keeps the camera's centre; Zoom to Fit fits the A4 landscape paper.
  const over = await sheetToClient(page, 100, 60);
  const shown = await camera(page);
  await page.mouse.move(over.x, over.y);
  await page.mouse.wheel(0, -300);
  await expect.poll(async () => (await camera(page)).zoom).toBeGreaterThan(shown.zoom);
  const before = await camera(page);
  await menu(page, 'View', '#btn-zoom-100');
  assert.deepEqual(await camera(page), { zoom: 1, x: before.x, y: before.y });
  await menu(page, 'View', '#btn-zoom-fit');
  const fitted = await page.evaluate(() => {
    const c = window.__korvelSheets;
    return { zoom: c.viewport.zoom, want: Math.min(c.canvas.width / (297 * 1.15), c.canvas.height / (210 * 1.15)) };
  });
  assert.ok(Math.abs(fitted.zoom - fitted.want) < 1e-9, JSON.stringify(fitted));
  assert.deepEqual(
    await page.evaluate(() => [window.__korvelSheets.viewport.offsetX, window.__korvelSheets.viewport.offsetY]),
    [148.5, -105],
  );

  // In grid view Zoom to Fit fits the grid of both sheets, as entering the grid view does.
  await page.click('#btn-add-sheet');
  await page.click('#btn-view-mode');
  const grid = await camera(page);
  await menu(page, 'View', '#btn-zoom-100');
  assert.equal((await camera(page)).zoom, 1);
  await menu(page, 'View', '#btn-zoom-fit');
  assert.deepEqual(await camera(page), grid);

  // The editor's own view is where the sheets left it.
  assert.deepEqual(
    await page.evaluate(() => {
      const v = window.__korvelEditor.viewport;
      return [v.zoom, v.offsetX, v.offsetY];
    }),
    [1, 0, 0],
  );
});

/** The Edit menu opened and shot, with the computed colours of its text and hint. */
async function shootEditMenu(page, name) {
  await page.hover('#menu-bar > .menu-dropdown:has(#btn-undo)');
  await expect(page.locator('#btn-delete')).toBeVisible();
  await page.screenshot({ path: shotPath(name), clip: { x: 0, y: 0, width: 460, height: 220 } });
  const colours = await page.evaluate(() => ({
    theme: document.documentElement.getAttribute('data-theme'),
    hint: getComputedStyle(document.querySelector('#btn-delete > .shortcut')).color,
    panel: getComputedStyle(document.querySelector('#btn-delete').parentElement).backgroundColor,
  }));
  await page.mouse.move(600, 500);
  return colours;
}

const DIM = { dark: 'rgb(136, 136, 170)', light: 'rgb(119, 119, 153)', autoLight: 'rgb(119, 119, 170)' };
const PANEL = { dark: 'rgb(26, 26, 46)', light: 'rgb(255, 255, 255)' };

for (const scheme of ['light', 'dark']) {
  test.describe(`in a ${scheme} system scheme`, () => {
    test.use({ colorScheme: scheme });

    test('the Edit menu in the automatic, the dark and the light theme', async ({ app: page }) => {
      const auto = await shootEditMenu(page, `edit-menu-auto-${scheme}`);
      assert.deepEqual(auto, {
        theme: 'auto',
        hint: scheme === 'light' ? DIM.autoLight : DIM.dark,
        panel: PANEL[scheme],
      });
      if (scheme === 'dark') return;
      for (const theme of ['dark', 'light']) {
        await menu(page, 'View', `#btn-theme-${theme}`, (await page.textContent('#btn-theme-menu')) ?? '');
        assert.deepEqual(await shootEditMenu(page, `edit-menu-${theme}`), {
          theme,
          hint: DIM[theme],
          panel: PANEL[theme],
        });
      }
    });
  });
}
