#!/usr/bin/env node
// Benchmark of the main canvas's pointer work, run in Node on the TypeScript
// sources (loaded through Vite): what one pointer move costs over 2,000
// regions of 10 vertices each (20,000 vertices): the snap and the select
// tool's hover hit tests, a press's hit tests, and the snap zoomed far out
// (every region within reach) and with nothing in reach.
import { performance } from 'node:perf_hooks';
import { startSourceServer } from './bench-sources.mjs';

const server = await startSourceServer();

const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.floor(values.length * q)];

/** Per-call times (ms) of `fn` over `points`, after a warm-up pass. */
function timePerCall(points, fn) {
  for (const p of points) fn(p);
  const times = [];
  for (const p of points) {
    const start = performance.now();
    fn(p);
    times.push(performance.now() - start);
  }
  return `median ${quantile(times, 0.5).toFixed(3)} ms, p90 ${quantile(times, 0.9).toFixed(3)} ms`;
}

try {
  const { Editor } = await server.ssrLoadModule('/web/model/editor.ts');
  const { createDefaultProject } = await server.ssrLoadModule('/web/model/project.ts');
  const { SnapEngine } = await server.ssrLoadModule('/web/ui/snap.ts');
  const { ToolManager } = await server.ssrLoadModule('/web/ui/tools/tool-manager.ts');
  const { buildToolContext } = await server.ssrLoadModule('/web/ui/input/tool-context.ts');
  const { hitEdge, regionsUnderPoint } = await server.ssrLoadModule('/web/ui/tools/hit-tests.ts');

  // Decagons of radius 4 mm on a 10 mm pitch, 50 columns by 40 rows.
  const regions = [];
  for (let j = 0; j < 40; j++) {
    for (let i = 0; i < 50; i++) {
      const vertices = Array.from({ length: 10 }, (_, k) => ({
        x: i * 10 + 4 * Math.cos((k * Math.PI) / 5),
        y: j * 10 + 4 * Math.sin((k * Math.PI) / 5),
      }));
      regions.push({ id: `r${j * 50 + i + 1}`, name: 'R', materialId: 'wood', vertices, layerId: 'layer-1' });
    }
  }
  const editor = new Editor({ snap: new SnapEngine(), createToolManager: (e) => new ToolManager(e) });
  editor.replaceProject({ ...createDefaultProject(), regions });
  editor.viewport.resize(1280, 800);
  editor.viewport.zoom = 2;
  editor.viewport.offsetX = 250;
  editor.viewport.offsetY = 200;
  editor.selectRegion('r1025');
  const canvas = { getBoundingClientRect: () => ({ left: 0, top: 0 }) };

  // Pointer positions spread over the drawing, in canvas pixels.
  const screenPoints = Array.from({ length: 2000 }, (_, n) => ({
    x: 40 + ((n * 7919) % 1200),
    y: 40 + ((n * 104729) % 720),
  }));
  const worldPoints = screenPoints.map((p) => editor.viewport.screenToWorld(p.x, p.y));
  const tools = editor.toolManager;

  console.log(`regions ${regions.length}, vertices ${regions.length * 10}`);
  console.log(
    `pointer move (snap, then the select tool's hover): ` +
      timePerCall(screenPoints, (p) => tools.dispatchMouseMove(buildToolContext(editor, canvas, p.x, p.y, false))),
  );
  console.log(
    `press hit tests (edge over every region, regions under the point): ` +
      timePerCall(worldPoints, (p) => {
        hitEdge(editor.project.regions, p, editor.viewport.zoom);
        regionsUnderPoint(editor.project.regions, p);
      }),
  );
  const snap = new SnapEngine();
  snap.snapToGrid = false;
  console.log(
    `snap zoomed far out, every region within reach (a full scan of the vertices): ` +
      timePerCall(worldPoints, (p) => snap.snap(p, editor.project.regions, 0.01, { x: 0, y: 0 })),
  );
  const far = worldPoints.map((p) => ({ x: p.x + 5000, y: p.y }));
  console.log(
    `snap with nothing within reach, grid off: ` +
      timePerCall(far, (p) => snap.snap(p, editor.project.regions, 2, { x: 0, y: 0 })),
  );
} finally {
  await server.close();
}
