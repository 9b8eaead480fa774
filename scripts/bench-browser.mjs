// Shared start of the page benchmarks: the dev server, and the end-to-end
// harness's headless Chromium pointed at it.
import { startDevServer } from '../tests/e2e/dev-server.mjs';

/** `launchBrowser` and `openPage` as in the harness, and `closeServer` for the end. */
export async function startBenchBrowser() {
  const { server, url } = await startDevServer();
  // The harness reads the address when it is first imported.
  process.env.KORVEL_E2E_URL = url;
  const { launchBrowser, openPage } = await import('../tests/e2e/harness.mjs');
  return { launchBrowser, openPage, closeServer: () => server.close() };
}
