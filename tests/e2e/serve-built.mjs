// Serves the built page as users get it (`vite preview` of dist/, as `make
// serve` does) on a free loopback port, and the test-only page's build under
// /e2e/.
import { createReadStream, existsSync, statSync } from 'node:fs';
import { dirname, extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { preview } from 'vite';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const testPage = join(root, 'build/e2e-page');

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
};

function serve(req, res, next) {
  const path = decodeURIComponent(new URL(req.url ?? '/', 'http://page').pathname);
  const file = resolve(testPage, `.${path}`);
  if (!file.startsWith(testPage + sep) || !existsSync(file) || !statSync(file).isFile()) return next();
  res.setHeader('Content-Type', TYPES[extname(file)] ?? 'application/octet-stream');
  createReadStream(file).pipe(res);
}

function testPagePlugin() {
  return {
    name: 'korvel-e2e-test-page',
    configurePreviewServer(server) {
      server.middlewares.use('/e2e', serve);
    },
  };
}

/** The running server and the address the page is served on. */
export async function startBuiltServer() {
  for (const [path, make] of [
    ['dist/index.html', 'make web'],
    ['build/e2e-page/e2e.html', 'make test-e2e'],
  ]) {
    if (!existsSync(join(root, path))) throw new Error(`${path} is missing: build it with ${make}`);
  }
  const server = await preview({
    configFile: join(root, 'vite.config.ts'),
    logLevel: 'warn',
    preview: { host: '127.0.0.1', port: 0, strictPort: false },
    plugins: [testPagePlugin()],
  });
  return { server, url: `http://127.0.0.1:${server.httpServer.address().port}` };
}
