// The engine module for synchronous engine calls. Meshing awaits the module's
// load, so every later step of a run finds it ready; a call before that (or
// after a failed load) fails with a plain error instead of a null access.
import { engineModuleIfReady, type EngineModule } from './engine-module';

export const ENGINE_NOT_LOADED = 'Analysis engine unavailable: the engine WASM module is not loaded';

export function loadedEngine(): EngineModule {
  const module = engineModuleIfReady();
  if (!module) throw new Error(ENGINE_NOT_LOADED);
  return module;
}
