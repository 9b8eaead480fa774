import { readFileSync, existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { provideEngineWasmBinary } from './web/engine/engine-module';

// Node has no page origin to fetch the module from: hand it the built bytes.
const wasmPath = resolve(__dirname, 'web/public/assets/korvel_engine.wasm');
if (existsSync(wasmPath)) provideEngineWasmBinary(readFileSync(wasmPath));
