// Type of the ES-module glue that emscripten writes for the engine (the .mjs
// beside this file is build output). The module's own functions are typed in
// ../engine-module.ts.
export interface EngineFactoryOptions {
  wasmBinary?: ArrayBuffer | Uint8Array;
  instantiateWasm?: (
    imports: WebAssembly.Imports,
    receiveInstance: (instance: WebAssembly.Instance, module?: WebAssembly.Module) => void,
  ) => object;
  print?: (text: string) => void;
  printErr?: (text: string) => void;
}
declare function createKorvelEngine(options?: EngineFactoryOptions): Promise<unknown>;
export default createKorvelEngine;
