// Shared start of the page benchmarks: the dev server, and a headless
// Chromium with a fresh profile pointed at it; and the run of a benchmark
// that measures one page.
/* global window -- the editor's readiness is read in the page */
import { chromium } from 'playwright-core';
import { launchWithProfile } from '../tests/e2e/browser.mjs';
import { keepBrowserOnOwnCores } from './bench-cores.mjs';
import { startDevServer } from './bench-dev-server.mjs';

/**
 * `launchBrowser(options)` (a fresh profile; `webgpu`, `locale`, `viewport`
 * as the end-to-end tests take them), `openPage(context, path)` (the page and
 * the console errors it logs), `editorReady(page)`, and `closeServer` for the end.
 */
export async function startBenchBrowser() {
  const { server, url } = await startDevServer();
  const cores = keepBrowserOnOwnCores();
  const launchBrowser = (options = {}) => launchWithProfile(chromium, { ...options, baseURL: url });
  const openPage = async (context, path = '/e2e.html') => {
    const page = await context.newPage();
    const consoleErrors = [];
    page.on('console', (message) => {
      if (message.type() === 'error') consoleErrors.push(message.text());
    });
    page.on('pageerror', (error) => consoleErrors.push(`pageerror: ${error.message}`));
    await page.goto(path);
    return { page, consoleErrors };
  };
  const editorReady = (page) =>
    page.waitForFunction(() => window.__korvelEditor?.toolManager, null, { timeout: 60000 });
  const closeServer = () => {
    console.log(`  ${cores.stop()}`);
    return server.close();
  };
  return { launchBrowser, openPage, editorReady, closeServer };
}

/**
 * Opens `path` in a browser launched with `launch`, runs `body` on the page
 * and ends the process: status 1 when `body` throws or the page logged a
 * console error (a figure from a page in error says nothing), 0 otherwise.
 */
export async function runBenchPage({ launch = {}, path = '/' }, body) {
  const { launchBrowser, openPage, closeServer } = await startBenchBrowser();
  let status = 0;
  const context = await launchBrowser(launch);
  try {
    const opened = await openPage(context, path);
    await body(opened);
    if (opened.consoleErrors.length) {
      console.log(`  console errors: ${opened.consoleErrors.join(' | ')}`);
      status = 1;
    }
  } catch (error) {
    console.error(error);
    status = 1;
  } finally {
    await context.close();
    await closeServer();
  }
  process.exit(status);
}
