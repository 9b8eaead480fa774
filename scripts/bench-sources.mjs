// Shared start of the benchmarks that run the page's TypeScript sources in
// Node: a Vite server without a page, whose ssrLoadModule loads them.
import { fileURLToPath } from 'node:url';
import { dirname, resolve } from 'node:path';
import { createServer } from 'vite';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');

/** A Vite server on the repository's sources; load modules by '/web/…' paths, close it at the end. */
export function startSourceServer() {
  return createServer({
    root,
    configFile: false,
    logLevel: 'error',
    server: { middlewareMode: true, hmr: false },
    appType: 'custom',
    optimizeDeps: { noDiscovery: true },
  });
}
