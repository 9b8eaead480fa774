// The GPU layer while the results view is panned, in a real headless
// Chromium (software WebGL) driven by real middle-button drags: the picture
// moved by whole pixels, with only the uncovered strips drawn, must be the
// one a map drawn afresh at the same view shows, the mesh's edge and the
// wireframe included, within the antialiasing of lines cut at a strip.
/* global document, window -- page.evaluate bodies run in the browser */
import assert from 'node:assert/strict';
import { test } from './fixtures.mjs';
import { gpuRendererReady, nextFrames } from './steps.mjs';

/** In the page: a solved-looking field on a bent grid, shown on the results tab with the wireframe. */
function bentField({ cells }) {
  const editor = window.__korvelEditor;
  const n = cells + 1;
  const nodes = [];
  const temperatures = new Float64Array(n * n);
  for (let j = 0; j < n; j++)
    for (let i = 0; i < n; i++) {
      nodes.push({ x: i * 2 + 0.4 * Math.sin(j), y: j * 2 + 0.4 * Math.cos(i) });
      temperatures[j * n + i] = 10 + 10 * Math.sin(i * 0.07) * Math.cos(j * 0.05);
    }
  const triangles = [];
  for (let j = 0; j < cells; j++)
    for (let i = 0; i < cells; i++) {
      const a = j * n + i;
      triangles.push({ n0: a, n1: a + 1, n2: a + n + 1, region_index: 0 });
      triangles.push({ n0: a, n1: a + n + 1, n2: a + n, region_index: 0 });
    }
  editor.results = {
    temperatures,
    heat_fluxes: triangles.map(() => ({ qx: 1, qy: 0 })),
    u_factor: 1,
    min_temp: 0,
    max_temp: 20,
    total_heat_flow: 1,
    mesh: { nodes, triangles },
    frsi: null,
    frsi_point: null,
    min_interior_surface_temp: null,
    psi_value: null,
  };
  // The mesh's corner in the middle of the view: its edges and the empty
  // layer beyond them move through the strips a pan uncovers.
  editor.viewport.zoom = 3;
  editor.viewport.offsetX = 10;
  editor.viewport.offsetY = 10;
}

/** In the page: the layer's pixels as shown, then as a map drawn afresh at the same view. */
function shownAndFresh() {
  const editor = window.__korvelEditor;
  const gpu = editor.gpuMeshRenderer;
  const canvas = gpu.app.canvas;
  const grab = () => {
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const ctx = copy.getContext('2d');
    ctx.drawImage(canvas, 0, 0);
    return ctx.getImageData(0, 0, copy.width, copy.height).data;
  };
  const R = editor.results;
  const vp = editor.viewport;
  // The range the frame drew the map with (the meshed nodes' own), so the map on the stage stays.
  const { min, max } = gpu.picture;
  const draw = () => gpu.renderResults(R.mesh.nodes, R.mesh.triangles, R.temperatures, vp, min, max, true);
  // Drawn again at the same view: the kept picture is shown as it stands.
  draw();
  const shown = grab();
  gpu.resize(canvas.width, canvas.height);
  draw();
  const fresh = grab();
  let differing = 0;
  let worst = 0;
  let lit = 0;
  let empty = 0;
  for (let i = 0; i < shown.length; i++) {
    const d = Math.abs(shown[i] - fresh[i]);
    if (d > 2) differing++;
    worst = Math.max(worst, d);
    if (i % 4 === 3) {
      if (fresh[i] === 255) lit++;
      if (fresh[i] === 0) empty++;
    }
  }
  return { differing, worst, lit, empty, total: shown.length / 4 };
}

test('a map panned by whole pixels shows what a map drawn afresh shows', async ({ app: page, consoleErrors }) => {
  await gpuRendererReady(page);
  await page.evaluate(bentField, { cells: 120 });
  await page.click('#tab-bar .tab[data-tab="results"]');
  await nextFrames(page);
  const box = await page.evaluate(() => {
    const r = document.getElementById('main-canvas').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  const start = { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
  await page.mouse.move(start.x, start.y);
  await page.mouse.down({ button: 'middle' });
  // Sideways, up and down, both ways at once: every kind of uncovered strip.
  for (const [dx, dy] of [
    [9, 0],
    [9, -7],
    [-14, -7],
    [-30, 18],
    [25, 40],
  ]) {
    await page.mouse.move(start.x + dx, start.y + dy);
    await nextFrames(page);
  }
  await page.mouse.up({ button: 'middle' });
  const r = await page.evaluate(shownAndFresh);
  assert.ok(r.lit > r.total / 10 && r.empty > r.total / 10, `map and empty layer both in view (${r.lit}, ${r.empty})`);
  // A wireframe line cut at a strip's border is rasterised a little
  // differently from the whole line: a few pixels by part of a line's
  // share, never a whole faint line (19 levels) missing or doubled.
  const message = `${r.differing} of ${r.total} pixels differ (up to ${r.worst})`;
  assert.ok(r.differing < r.total / 1000 && r.worst <= 16, message);
  assert.deepEqual(consoleErrors, []);
});
