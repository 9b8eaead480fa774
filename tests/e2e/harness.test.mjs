import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage } from './harness.mjs';

test('the dev server serves the engine module with the WebAssembly content type', async () => {
  const context = await launchBrowser();
  try {
    const { page } = await openPage(context);
    const type = await page.evaluate(async () => {
      const response = await fetch('/assets/korvel_engine.wasm');
      return response.headers.get('content-type');
    });
    assert.equal(type, 'application/wasm');
  } finally {
    await context.close();
  }
});
