// The headless Chromium the end-to-end tests and the page benchmarks drive:
// Debian's own build, never a downloaded one, with a fresh profile for every
// launch.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const CHROMIUM = '/usr/bin/chromium';

export const CHROMIUM_FLAGS = [
  '--no-sandbox',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

/** What gives headless Chromium a (software) WebGPU adapter. */
export const WEBGPU_FLAGS = ['--enable-unsafe-webgpu', '--enable-features=Vulkan', '--use-angle=swiftshader'];

/**
 * The page's test hooks (the editor and the sheet canvas as globals, for
 * reading state to assert) are offered by a build only when this runs before
 * the page's own scripts.
 */
export const askForTestHooks = () => {
  globalThis.__korvelTestHooks = true;
};

/**
 * Launches `chromium` (Playwright's browser type) with a fresh profile that
 * the returned context's close removes. `webgpu` adds the software adapter;
 * `locale` is also the browser language the page reads.
 */
export async function launchWithProfile(chromium, { webgpu = false, locale = 'en-US', args = [], ...options } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'korvel-e2e-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1280, height: 800 },
    ...options,
    locale,
    args: [...CHROMIUM_FLAGS, ...args, `--lang=${locale}`, ...(webgpu ? WEBGPU_FLAGS : [])],
  });
  await context.addInitScript(askForTestHooks);
  const close = context.close.bind(context);
  context.close = async (...rest) => {
    await close(...rest);
    rmSync(profile, { recursive: true, force: true });
  };
  return context;
}
