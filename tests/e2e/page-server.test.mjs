import { test, expect } from './fixtures.mjs';

test('the page server gives the engine module the WebAssembly content type', async ({ app }) => {
  const type = await app.evaluate(async () => {
    const response = await fetch('/assets/korvel_engine.wasm');
    return response.headers.get('content-type');
  });
  expect(type).toBe('application/wasm');
});
