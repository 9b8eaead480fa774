// The one guard of every synchronous engine call (meshing, triangulation,
// assembly, solvers, post-processing). Meshing awaits the module's load, so
// every later step of a run finds it ready; a call before that (or after a
// failed load) fails with the caller's plain sentence instead of a null access.
import { engineModuleIfReady, type EngineModule } from './engine-module';

export const ENGINE_NOT_LOADED = 'Analysis engine unavailable: the engine WASM module is not loaded';

export function loadedEngine(missingText: string = ENGINE_NOT_LOADED): EngineModule {
  const module = engineModuleIfReady();
  if (!module) throw new Error(missingText);
  return module;
}
