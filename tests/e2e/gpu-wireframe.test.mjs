// The GPU layer's wireframe in a real headless Chromium (software WebGL):
// the edges two triangles share are stroked once at the opacity of two
// strokes, and the picture must be the one of every triangle outlined on its
// own, over the temperature map and in the preview alike.
/* global document, window -- page.evaluate bodies run in the browser */
import assert from 'node:assert/strict';
import { wireframeIndices } from '../../web/render/gpu-mesh-geometry.ts';
import { test } from './fixtures.mjs';
import { gpuRendererReady } from './steps.mjs';

/** A slightly bent grid's triangles, so the edges run at every angle. */
function gridTriangles(cells) {
  const n = cells + 1;
  const triangles = [];
  for (let j = 0; j < cells; j++)
    for (let i = 0; i < cells; i++) {
      const a = j * n + i;
      triangles.push({ n0: a, n1: a + 1, n2: a + n + 1 }, { n0: a, n1: a + n + 1, n2: a + n });
    }
  return triangles;
}

/**
 * In the page: the layer's pixels with shared edges stroked once, then with
 * every outline stroked on its own (`outlines`, each triangle's three edges).
 */
async function bothWireframes({ cells, mode, triangles, outlines }) {
  const editor = window.__korvelEditor;
  const gpu = editor.gpuMeshRenderer;
  const n = cells + 1;
  const nodes = [];
  const temperatures = new Float64Array(n * n);
  for (let j = 0; j < n; j++)
    for (let i = 0; i < n; i++) {
      // A slightly bent grid, so the edges run at every angle.
      nodes.push({ x: i * 2 + 0.3 * Math.sin(j), y: j * 2 + 0.3 * Math.cos(i) });
      temperatures[j * n + i] = 10 + 10 * Math.sin(i * 0.05) * Math.cos(j * 0.03);
    }
  const width = 400;
  const height = 300;
  const camera = { offsetX: cells, offsetY: cells, zoom: Math.min(width, height) / (2 * cells) / 1.1, width, height };
  gpu.resize(width, height);
  const grab = () => {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(gpu.app.canvas, 0, 0);
    return ctx.getImageData(0, 0, width, height).data;
  };
  // x, y per node; n0, n1, n2, region index per triangle, as the layer takes the mesh.
  const mesh = {
    nodeXY: Float64Array.from(nodes.flatMap((p) => [p.x, p.y])),
    triangleCorners: Uint32Array.from(triangles.flatMap((t) => [t.n0, t.n1, t.n2, 0])),
  };
  const draw = () =>
    mode === 'map'
      ? gpu.renderResults(mesh, temperatures, camera, 0, 20, true)
      : gpu.renderMeshPreview(mesh, camera, null, false);
  draw();
  const stroked = grab();
  const opacity = gpu.wireframe.alpha;
  // The same lines as one list of every triangle's outline at one stroke's opacity.
  gpu.sharedWireframe.visible = false;
  gpu.wireframe.geometry.indices = new Uint32Array(outlines);
  gpu.wireframe.visible = true;
  // Drawn the way the layer drew the first picture: the map through its kept picture, the preview straight.
  if (mode === 'map') {
    gpu.kept.forget();
    gpu.kept.show(gpu.app.stage, camera, width, height);
  } else {
    gpu.app.render();
  }
  const outlined = grab();
  let worst = 0;
  let lit = 0;
  for (let i = 0; i < stroked.length; i++) {
    worst = Math.max(worst, Math.abs(stroked[i] - outlined[i]));
    if (i % 4 === 3 && stroked[i] > 0) lit++;
  }
  gpu.clear();
  return { worst, lit, total: width * height, opacity, shared: gpu.sharedWireframe.alpha };
}

test('the wireframe of shared edges shows the pixels of every triangle outlined on its own', async ({
  app: page,
  consoleErrors,
}) => {
  await gpuRendererReady(page);
  const cells = 60;
  const triangles = gridTriangles(cells);
  const outlines = Array.from(
    wireframeIndices({
      nodeXY: new Float64Array(0),
      triangleCorners: Uint32Array.from(triangles.flatMap((t) => [t.n0, t.n1, t.n2, 0])),
    }),
  );
  // Keep the frame renderer from drawing over the layer while it is read.
  await page.evaluate(() => {
    window.__korvelEditor.renderer.renderFrame = () => {};
  });
  for (const mode of ['map', 'preview']) {
    const r = await page.evaluate(bothWireframes, { cells, mode, triangles, outlines });
    assert.ok(r.lit > r.total / 2, `${mode}: the mesh covers the layer (${r.lit} of ${r.total} pixels)`);
    assert.ok(
      Math.abs(r.shared - (1 - (1 - r.opacity) ** 2)) < 1e-9,
      `${mode}: shared edges at ${r.shared}, one stroke at ${r.opacity}`,
    );
    // Two blends of 8-bit colour against one: a few levels of rounding, never a missing or extra line.
    assert.ok(r.worst <= 6, `${mode}: a channel differs by ${r.worst}`);
  }
  assert.deepEqual(consoleErrors, []);
});
