// Page benchmark in headless Chromium on the Vite dev server: the frame time
// of the GPU mesh layer drawing a temperature map of about 100k triangles
// (median over 300 frames), without and with the wireframe. Each frame ends
// with gl.finish(), so the figure holds the graphics work too, not just the
// commands handed over. Chromium here renders WebGL in software (SwiftShader)
// unless a GPU is present; the report names the renderer it got.
// Usage: node scripts/bench-gpu-layer.mjs
/* global document, performance -- the benchmark bodies run in the page */
import { runBenchPage } from './bench-browser.mjs';

const FRAMES = Number(process.env.FRAMES ?? 300);
const WIDTH = 1280;
const HEIGHT = 800;
// 224 x 224 squares, two triangles each: 100,352 triangles on 50,625 nodes.
const CELLS = 224;

async function frameBench({ cells, frames, width, height }) {
  const [{ GpuMeshRenderer }, { Viewport }, { evenly, gridMesh, meshLists }] = await Promise.all([
    import('/render/gpu-mesh-layer.ts'),
    import('/model/viewport.ts'),
    import('/engine/analysis-test-models.ts'),
  ]);
  const box = document.createElement('div');
  Object.assign(box.style, { position: 'relative', width: `${width}px`, height: `${height}px` });
  document.body.append(box);
  const mesh = gridMesh(evenly(0, 2 * cells, cells), evenly(0, 2 * cells, cells));
  const { nodes, triangles } = meshLists(mesh);
  const temperatures = [];
  for (let j = 0; j <= cells; j++)
    for (let i = 0; i <= cells; i++) temperatures.push(20 * Math.sin(i * 0.05) * Math.cos(j * 0.03));
  const viewport = new Viewport();
  viewport.resize(width, height);
  viewport.zoomToFit([{ vertices: [nodes[0], nodes[nodes.length - 1]] }]);
  const layer = new GpuMeshRenderer();
  await layer.init(box, width, height);
  const gl = layer.app.renderer.gl;
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const glRenderer = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);

  const run = (showMesh) => {
    const times = [];
    for (let f = 0; f < frames + 5; f++) {
      viewport.pan(0.5, 0); // a moving camera, as while panning
      const t0 = performance.now();
      layer.renderResults(mesh, temperatures, viewport, -20, 20, showMesh);
      gl.finish();
      if (f >= 5) times.push(performance.now() - t0); // the first frames warm up shaders and caches
    }
    times.sort((a, b) => a - b);
    return { median: times[Math.floor(times.length / 2)], p90: times[Math.floor(times.length * 0.9)] };
  };
  return {
    triangles: triangles.length,
    nodes: nodes.length,
    backend: layer.app.renderer.name,
    glRenderer,
    map: run(false),
    mapWithMesh: run(true),
  };
}

await runBenchPage({ launch: { viewport: { width: WIDTH, height: HEIGHT } }, path: '/e2e.html' }, async ({ page }) => {
  const r = await page.evaluate(frameBench, { cells: CELLS, frames: FRAMES, width: WIDTH, height: HEIGHT });
  const software = /swiftshader|llvmpipe|software/i.test(r.glRenderer);
  const ms = (x) => `${x.toFixed(1)} ms`;
  console.log(`GPU mesh layer, ${r.triangles} triangles / ${r.nodes} nodes, ${WIDTH} x ${HEIGHT}, ${FRAMES} frames`);
  console.log(`  renderer: ${r.backend} on ${r.glRenderer}${software ? ' (software WebGL)' : ''}`);
  console.log(`  temperature map:                median ${ms(r.map.median)}, p90 ${ms(r.map.p90)}`);
  console.log(`  temperature map with wireframe: median ${ms(r.mapWithMesh.median)}, p90 ${ms(r.mapWithMesh.p90)}`);
});
