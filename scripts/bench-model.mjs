#!/usr/bin/env node
// Benchmarks of the page's model layer, run in Node on the TypeScript sources
// (loaded through Vite): the overlap check on 2,000 tiles sharing edges, a
// drag of a 5,000-vertex region, and the memory held by 50 undo steps on a
// 2,000-region project. Run with --expose-gc for the memory figure.
import { performance } from 'node:perf_hooks';
import { startSourceServer } from './bench-sources.mjs';

const server = await startSourceServer();

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function time(fn, runs) {
  const times = [];
  let result;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    result = fn();
    times.push(performance.now() - start);
  }
  return { ms: median(times), result };
}

function heapUsed() {
  globalThis.gc?.();
  globalThis.gc?.();
  return process.memoryUsage().heapUsed;
}

const mb = (bytes) => `${(bytes / 1024 / 1024).toFixed(2)} MB`;

try {
  const { detectOverlaps } = await server.ssrLoadModule('/web/model/overlaps.ts');
  const { Editor } = await server.ssrLoadModule('/web/model/editor.ts');
  const { createDefaultProject } = await server.ssrLoadModule('/web/model/project.ts');

  const tile = (x, y, s) => [
    { x, y },
    { x: x + s, y },
    { x: x + s, y: y + s },
    { x, y: y + s },
  ];
  const regionsOnGrid = (columns, rows) => {
    const regions = [];
    for (let j = 0; j < rows; j++) {
      for (let i = 0; i < columns; i++) {
        regions.push({
          id: `r${regions.length + 1}`,
          name: `Tile ${regions.length + 1}`,
          materialId: 'wood',
          vertices: tile(i * 10, j * 10, 10),
          layerId: 'layer-1',
        });
      }
    }
    return regions;
  };

  // 1. The overlap check on 2,000 tiles (50 x 40) that share their edges.
  const tiles = regionsOnGrid(50, 40);
  detectOverlaps(tiles); // warm-up
  const overlapRun = time(() => detectOverlaps(tiles), 5);
  console.log(
    `detectOverlaps, 2,000 edge-sharing tiles: ${overlapRun.ms.toFixed(1)} ms (median of 5), ${overlapRun.result.length} overlaps`,
  );

  // 2. A drag of one 5,000-vertex region over 60 pointer moves.
  const circle = Array.from({ length: 5000 }, (_, k) => ({
    x: 100 * Math.cos((2 * Math.PI * k) / 5000),
    y: 100 * Math.sin((2 * Math.PI * k) / 5000),
  }));
  const dragOnce = () => {
    const editor = new Editor();
    editor.replaceProject({
      ...createDefaultProject(),
      regions: [{ id: 'r1', name: 'Circle', materialId: 'wood', vertices: circle, layerId: 'layer-1' }],
    });
    const start = performance.now();
    for (let i = 0; i < 60; i++) editor.moveRegion('r1', 0.5, 0.25);
    const moved = performance.now();
    editor.commitMove();
    const committed = performance.now();
    editor.undo();
    const undone = performance.now();
    return {
      perMove: (moved - start) / 60,
      commit: committed - moved,
      undo: undone - committed,
      step: editor.undoRedo.redoStack[0],
    };
  };
  dragOnce();
  const drags = Array.from({ length: 5 }, dragOnce);
  const step = drags[0].step;
  console.log(
    `move of a 5,000-vertex region: ${median(drags.map((d) => d.perMove)).toFixed(3)} ms per pointer move, ` +
      `commit ${median(drags.map((d) => d.commit)).toFixed(3)} ms, undo ${median(drags.map((d) => d.undo)).toFixed(3)} ms; ` +
      `the 60-move drag is one step of ${step.patches.length} forward and ${step.inversePatches.length} inverse patch(es)`,
  );

  // 3. Memory of 50 undo steps on a 2,000-region project.
  if (!globalThis.gc) console.log('memory figure skipped: run node with --expose-gc');
  else {
    const editor = new Editor();
    editor.replaceProject({ ...createDefaultProject(), regions: regionsOnGrid(50, 40) });
    const base = heapUsed();
    const projectBytes = (() => {
      const b0 = heapUsed();
      const copy = JSON.parse(JSON.stringify(editor.project));
      const b1 = heapUsed();
      void copy.regions.length;
      return b1 - b0;
    })();
    const before = heapUsed();
    for (let i = 0; i < 25; i++) {
      editor.moveRegion(`r${i * 40 + 1}`, 1, 1);
      editor.commitMove();
      editor.setMaterial(`r${i * 40 + 2}`, i % 2 ? 'steel' : 'glass');
    }
    const after = heapUsed();
    console.log(
      `50 undo steps (moves and material changes) on a 2,000-region project: ${mb(after - before)} held ` +
        `(the project itself is about ${mb(projectBytes)}; heap ${mb(base)} before); undo stack ${editor.undoRedo.undoStack.length}`,
    );
    const everyIds = editor.project.regions.map((r) => r.id);
    const dragBefore = heapUsed();
    for (let i = 0; i < 50; i++) {
      for (const id of everyIds) editor.moveRegion(id, 1, 0);
      editor.commitMove();
    }
    const dragAfter = heapUsed();
    console.log(`50 undo steps each moving all 2,000 regions: ${mb(dragAfter - dragBefore)} held`);
    const bigBefore = heapUsed();
    for (let i = 0; i < 50; i++) editor.addRegion(tile(-20 - i * 10, 0, 10));
    const bigAfter = heapUsed();
    console.log(
      `50 undo steps of region additions on it: ${mb(bigAfter - bigBefore)} held (stack still ${editor.undoRedo.undoStack.length})`,
    );
  }
} finally {
  await server.close();
}
