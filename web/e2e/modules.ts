// The page modules by their source path, for the test-only page and its
// worker: `korvelModule('/engine/mesh.ts')` loads what the dev server would
// serve at that address, in the test page's build as well.
const modules = import.meta.glob<Record<string, unknown>>([
  '../**/*.ts',
  '!../**/*.test.ts',
  '!../**/*.bench.ts',
  '!../build/**',
  '!../main.ts',
  '!../e2e/**',
  // Helpers of the unit tests that read files through Node.
  '!../ui/test-page-body.ts',
  '!../engine/shared-fixture.ts',
]);

export async function korvelModule(path: string): Promise<Record<string, unknown>> {
  const load = modules[`..${path}`];
  if (!load) throw new Error(`the test page has no module ${path}`);
  return load();
}
