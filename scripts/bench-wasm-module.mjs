// The engine module for the Node benchmarks: the glue and the .wasm file that
// `make wasm` puts where the page takes them from.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const wasmPath = resolve(root, 'web/public/assets/korvel_engine.wasm');
const gluePath = resolve(root, 'web/engine/wasm/korvel_engine.mjs');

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
