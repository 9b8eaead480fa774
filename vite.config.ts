import { defineConfig } from 'vite';
import { examplesPlugin } from './web/build/examples-plugin.ts';

// The page lives in web/; the engine's WebAssembly file is copied into
// web/public/assets by the C++ build so that it is served from /assets/.
export default defineConfig({
  root: 'web',
  publicDir: 'public',
  base: './',
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      // The analysis worker is its own entry, so the build always carries it
      // (the desktop host's tests start it from the embedded assets) even
      // before a panel of the page first starts it.
      input: { index: 'web/index.html', worker: 'web/engine/worker.ts' },
    },
  },
  worker: { format: 'es' },
  // Every page module is scanned for its packages up front (the tests import
  // modules that the page itself does not load yet), so the dev server never
  // re-bundles its dependencies halfway through a session.
  optimizeDeps: {
    include: ['pixi.js'],
    entries: ['index.html', 'e2e.html', '**/*.ts', '!**/*.test.ts', '!**/*.bench.ts', '!build/**', '!public/**'],
  },
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  preview: { host: '127.0.0.1', port: 5173, strictPort: true },
  plugins: [examplesPlugin()],
});
