import { createReadStream, existsSync, readdirSync, statSync, copyFileSync, mkdirSync } from 'node:fs';
import { join, resolve, sep } from 'node:path';
import type { Plugin, Connect } from 'vite';

// The example projects live in the repository's top-level examples/ folder and
// are served under the page's examples/ path, in development and in the build.
const examplesDir = resolve(import.meta.dirname, '../../examples');

function contentType(name: string): string {
  if (name.endsWith('.json')) return 'application/json';
  if (name.endsWith('.thmx') || name.endsWith('.xml')) return 'application/xml';
  return 'application/octet-stream';
}

function serveExamples(): Connect.NextHandleFunction {
  return (req, res, next) => {
    const url = req.url ?? '';
    const match = /^\/examples\/([^?#]*)/.exec(url);
    if (!match) return next();
    const name = decodeURIComponent(match[1] ?? '');
    const file = resolve(examplesDir, name);
    if (!file.startsWith(examplesDir + sep) || !existsSync(file) || !statSync(file).isFile()) return next();
    res.setHeader('Content-Type', contentType(file));
    createReadStream(file).pipe(res);
  };
}

export function examplesPlugin(): Plugin {
  return {
    name: 'korvel-examples',
    configureServer(server) {
      server.middlewares.use(serveExamples());
    },
    configurePreviewServer(server) {
      server.middlewares.use(serveExamples());
    },
    writeBundle(options) {
      const outDir = options.dir;
      if (!outDir || !existsSync(examplesDir)) return;
      const target = join(outDir, 'examples');
      mkdirSync(target, { recursive: true });
      for (const name of readdirSync(examplesDir)) {
        const source = join(examplesDir, name);
        if (statSync(source).isFile()) copyFileSync(source, join(target, name));
      }
    },
  };
}
