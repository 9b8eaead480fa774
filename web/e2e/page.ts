// The test-only page's script: the end-to-end tests load any page module by
// its source path (`korvelModule('/engine/mesh.ts')`), start the meshing test
// worker, or run a function of their own in a module worker that loads
// modules the same way. Never part of the page that users get.
import { korvelModule } from './modules';

function startMeshWorker(): Worker {
  return new Worker(new URL('../engine/e2e-mesh-worker.ts', import.meta.url), { type: 'module' });
}

/** A worker that runs the source of an (async) function given `korvelModule` and one argument. */
function startModuleWorker(): Worker {
  return new Worker(new URL('./module-worker.ts', import.meta.url), { type: 'module' });
}

Object.assign(globalThis, { korvelModule, startMeshWorker, startModuleWorker });
document.body.dataset['ready'] = 'true';
