// The test-only page's script: the end-to-end tests load any page module by
// its source path (`korvelModule('/engine/mesh.ts')`), the same on the dev
// server and in the test page's build, and start the meshing test worker.
// Never part of the page that users get.
const modules = import.meta.glob<Record<string, unknown>>([
  './**/*.ts',
  '!./**/*.test.ts',
  '!./**/*.bench.ts',
  '!./build/**',
  '!./main.ts',
  '!./e2e-page.ts',
  // Helpers of the unit tests that read files through Node.
  '!./ui/test-page-body.ts',
  '!./engine/shared-fixture.ts',
]);

async function korvelModule(path: string): Promise<Record<string, unknown>> {
  const load = modules[`.${path}`];
  if (!load) throw new Error(`the test page has no module ${path}`);
  return load();
}

function startMeshWorker(): Worker {
  return new Worker(new URL('./engine/e2e-mesh-worker.ts', import.meta.url), { type: 'module' });
}

Object.assign(globalThis, { korvelModule, startMeshWorker });
document.body.dataset['ready'] = 'true';
