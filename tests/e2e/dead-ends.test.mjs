// Places where the page used to lead nowhere: an edge click on the Boundary
// tab that opened the rectangle's size box, a PDF of blank sheets reported as
// exported, a GPU solver offered where none can run, a groups panel that kept
// its language. Each driven as a user meets it.
import { readFileSync, writeFileSync } from 'node:fs';
import { test, expect } from './fixtures.mjs';
import { calculate, loadExample, menu, modelToClient, openProjectFile, statusLine, tab } from './steps.mjs';

/** Draws a rectangle of w × h mm from the model origin with the rectangle tool's typed sizes. */
async function typedRectangle(page, w, h) {
  await page.click('.tool-strip-btn[data-tool="rectangle"]');
  const origin = await modelToClient(page, 0, 0);
  await page.mouse.click(origin.x, origin.y);
  await page.fill('#dim-w', String(w));
  await page.fill('#dim-h', String(h));
  await page.press('#dim-h', 'Enter');
}

test('on the Boundary tab a click on an edge assigns it, whatever drawing tool was chosen', async ({ app }) => {
  await menu(app, 'File', '#btn-new');
  await typedRectangle(app, 300, 200);
  await expect.poll(() => app.evaluate(() => window.__korvelEditor.project.regions.length)).toBe(1);

  await tab(app, 'boundary');
  await app.click('.bc-quick-btn >> nth=0');
  const first = app.locator('.bc-item').first();
  await first.click();
  await expect(first).toHaveClass(/bc-active/);
  await expect(first.locator('.bc-assign-hint')).toBeVisible();
  // The strip shows the tool that takes the presses here.
  await expect(app.locator('.tool-strip-btn[data-tool="select"]')).toHaveClass(/active/);

  const bottom = await modelToClient(app, 150, 0);
  await app.mouse.click(bottom.x, bottom.y);
  await expect(first.locator('.bc-edges')).toHaveText(/^1 /);
  await expect(app.locator('.dimension-input-overlay')).toHaveCount(0);

  // Back on the drawing tabs the rectangle tool is the one chosen.
  await tab(app, 'geometry');
  await expect(app.locator('.tool-strip-btn[data-tool="rectangle"]')).toHaveClass(/active/);
  const canvas = await app.locator('#main-canvas').boundingBox();
  await app.mouse.click(canvas.x + 40, canvas.y + 40);
  await expect(app.locator('.dimension-input-overlay')).toHaveCount(1);
});

test('Export PDF of a blank sheet says there is nothing to export and offers no file', async ({ app }) => {
  const downloads = [];
  app.on('download', (download) => downloads.push(download.suggestedFilename()));
  await tab(app, 'sheets');
  await menu(app, 'File', '#btn-export-pdf');
  await expect(statusLine(app)).toHaveText(/^⚠ Nothing to export: the sheet has no viewports/);
  expect(downloads).toEqual([]);
});

test('the validation dialog offers no GPU solve where the browser has no adapter', async ({ app }) => {
  await menu(app, 'Info', '#btn-validation');
  const gpu = app.locator('.validation-solver option[value="cg-webgpu"]');
  await expect(gpu).toHaveText('CG (WebGPU) — no WebGPU adapter available in this browser');
  await expect(gpu).toBeDisabled();
  await expect(gpu).toHaveAttribute('title', 'No WebGPU adapter available in this browser');
});

test('the groups panel follows a switch to Polish at once', async ({ app, chooseFile }) => {
  const example = readFileSync(new URL('../../examples/wall-section.korv.json', import.meta.url), 'utf8');
  await openProjectFile(app, chooseFile, example, 'base.korv.json');
  const part = test.info().outputPath('part.korv.json');
  writeFileSync(part, example);
  await chooseFile(() => menu(app, 'File', '#btn-import-group'), part);
  const card = app.locator('.group-card').first();
  await expect(card.locator('.group-solve')).toHaveText('Solve Group');
  await app.click('.lang-btn[data-lang="pl"]');
  await expect(card.locator('.group-solve')).toHaveText('Oblicz grupę');
  await expect(app.locator('.groups-panel .panel-title')).toHaveText('Grupy');
});

test('a calculation on a mesh cut short by the vertex budget says so, not only Generate Mesh', async ({ app }) => {
  await loadExample(app, '1. Insulated Wall Section');
  await tab(app, 'mesh');
  // The finest setting the slider offers asks for far more vertices than the mesher may add.
  await app.focus('.max-thumb');
  await app.keyboard.press('Home');
  const text = await calculate(app, 'cholesky');
  expect(text).toMatch(/^✓ U = .* {2}⚠ The mesh stopped at the vertex limit/);
  await expect(app.locator('.results-mesh-budget')).toBeVisible();
  await expect(app.locator('.results-mesh-budget')).toHaveText(/^⚠ The mesh stopped at the vertex limit/);
});
