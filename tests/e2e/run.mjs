// Runs the suites not yet on Playwright: starts the page's dev server, then
// Node's test runner over them (or the files named on the command line).
import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDevServer } from './dev-server.mjs';
import { LEGACY_SUITES } from './legacy-suites.mjs';

const here = dirname(fileURLToPath(import.meta.url));

const files = process.argv.slice(2).length ? process.argv.slice(2) : LEGACY_SUITES.map((name) => join(here, name));

const { server, url } = await startDevServer();
console.log(`e2e: dev server on ${url}`);

const child = spawn(process.execPath, ['--test', '--test-concurrency=2', '--test-reporter=spec', ...files], {
  stdio: 'inherit',
  env: { ...process.env, KORVEL_E2E_URL: url },
});
const code = await new Promise((done) => child.on('exit', (status, signal) => done(signal ? 1 : (status ?? 1))));
await server.close();
process.exit(code);
