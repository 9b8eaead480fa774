// The end-to-end tests (tests/e2e/*.test.mjs) on the built page; the fixtures
// in tests/e2e/fixtures.mjs. Debian's Chromium, never a downloaded browser.
import { availableParallelism } from 'node:os';
import process from 'node:process';
import { defineConfig } from '@playwright/test';

const workers = process.env.KORVEL_E2E_WORKERS
  ? Number(process.env.KORVEL_E2E_WORKERS)
  : Math.max(2, availableParallelism() - 1);

export default defineConfig({
  testDir: 'tests/e2e',
  testMatch: '*.test.mjs',
  // Tests tagged @bench (the long WebGPU agreement runs on the software
  // adapter) run in `make bench`, not in `make test`.
  ...(process.env.KORVEL_E2E_BENCH ? { grep: /@bench/ } : { grepInvert: /@bench/ }),
  outputDir: 'test-results',
  globalSetup: './tests/e2e/global-setup.mjs',
  fullyParallel: true,
  workers,
  // Limits end hangs only: a test waits for what it checks, not for a time.
  timeout: 15 * 60 * 1000,
  expect: { timeout: 120 * 1000 },
  forbidOnly: !!process.env.CI,
  reporter: [['list', { printSteps: false }]],
  use: {
    // Set by the global set-up, which runs before the workers load this file.
    baseURL: process.env.KORVEL_E2E_URL,
    trace: 'retain-on-failure',
    actionTimeout: 0,
    navigationTimeout: 120 * 1000,
    locale: 'en-US',
    colorScheme: 'light',
    viewport: { width: 1280, height: 800 },
  },
});
