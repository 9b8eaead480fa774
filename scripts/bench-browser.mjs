// Shared start of the page benchmarks: the dev server, and the end-to-end
// harness's headless Chromium pointed at it; and the run of a benchmark that
// measures one page.
import { startDevServer } from '../tests/e2e/dev-server.mjs';

/** `launchBrowser`, `openPage` and `editorReady` as in the harness, and `closeServer` for the end. */
export async function startBenchBrowser() {
  const { server, url } = await startDevServer();
  // The harness reads the address when it is first imported.
  process.env.KORVEL_E2E_URL = url;
  const { launchBrowser, openPage, editorReady } = await import('../tests/e2e/harness.mjs');
  return { launchBrowser, openPage, editorReady, closeServer: () => server.close() };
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
