// The test-only page (web/e2e.html) built on its own into build/e2e-page, so
// the end-to-end tests that drive page modules directly run on built code too,
// while dist/ (what the desktop program embeds) stays as users get it. The
// page is served under /e2e/ beside dist/ (serve-built.mjs); the engine file
// and the examples come from dist/.
import { defineConfig } from 'vite';
import page from '../../vite.config.ts';

export default defineConfig({
  ...page,
  base: '/e2e/',
  publicDir: false,
  plugins: [],
  build: {
    ...page.build,
    outDir: '../build/e2e-page',
    rollupOptions: { input: { e2e: 'web/e2e.html' } },
  },
});
