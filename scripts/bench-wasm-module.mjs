// The engine module for the Node benchmarks: the glue and the .wasm file that
// `make wasm` puts where the page takes them from, or those of another build
// folder's engine (KORVEL_ENGINE_BUILD=build/<folder>/engine) to compare builds.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const otherBuild = process.env.KORVEL_ENGINE_BUILD;
const wasmPath = otherBuild
  ? resolve(otherBuild, 'korvel_engine.wasm')
  : resolve(root, 'web/public/assets/korvel_engine.wasm');
const gluePath = otherBuild
  ? resolve(otherBuild, 'korvel_engine.mjs')
  : resolve(root, 'web/engine/wasm/korvel_engine.mjs');

/** A function that makes a fresh module instance; ends the process when the module is not built. */
export async function engineFactory(scriptName) {
  if (!existsSync(wasmPath) || !existsSync(gluePath)) {
    console.error(`${scriptName}: build the engine module first (make wasm)`);
    process.exit(1);
  }
  const { default: createKorvelEngine } = await import(gluePath);
  const wasmBinary = readFileSync(wasmPath);
  return () => createKorvelEngine({ wasmBinary });
}

/** The value of an engine call, or an error carrying its type and message. */
export function unwrap(result) {
  if (!result.ok) throw new Error(`${result.errorType}: ${result.message}`);
  return result;
}

/**
 * The native benchmark's details, with its mesh settings: two layers (masonry
 * under insulation), interior below, exterior above, about 1.7 nodes per edge².
 */
export function detail(shape, thousands) {
  const width = shape === 'square' ? 1000 : 4000;
  const height = shape === 'square' ? 1000 : 100;
  const split = height * 0.6;
  const edge = Math.sqrt((1.7 * width * height) / (thousands * 1000));
  const rect = (y1, y2) => [
    { x: 0, y: y1 },
    { x: width, y: y1 },
    { x: width, y: y2 },
    { x: 0, y: y2 },
  ];
  return {
    edge,
    regions: [
      { id: 'masonry', materialId: 'brick', vertices: rect(0, split) },
      { id: 'insulation', materialId: 'eps', vertices: rect(split, height) },
    ],
    materials: [
      { id: 'brick', conductivity: 0.8 },
      { id: 'eps', conductivity: 0.035 },
    ],
    conditions: [
      {
        id: 'int',
        type: 'convective',
        temperature: 20,
        filmCoefficient: 7.69,
        tag: 'interior',
        edges: [{ regionId: 'masonry', edgeIndex: 0 }],
      },
      {
        id: 'ext',
        type: 'convective',
        temperature: -5,
        filmCoefficient: 25,
        tag: 'exterior',
        edges: [{ regionId: 'insulation', edgeIndex: 2 }],
      },
    ],
  };
}
