// The cases the page's tests share with the engine's own tests, read from
// tests/fixtures (files of the program, not data), for Node-run unit tests.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

export function sharedFixture<T>(name: string, reviver?: (key: string, value: unknown) => unknown): T {
  return JSON.parse(readFileSync(resolve(__dirname, '../../tests/fixtures', name), 'utf8'), reviver) as T;
}
