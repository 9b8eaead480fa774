import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['web/**/*.test.ts'],
    environment: 'node',
    // Limits end hangs only: on a loaded machine the first test of a file also
    // waits for the engine module to compile.
    testTimeout: 180000,
    hookTimeout: 180000,
    // Vitest leaves a core free by default, which on two cores is half the
    // machine; the files wait on each other little, so every core runs one.
    maxWorkers: Math.max(2, availableParallelism()),
    setupFiles: ['./vitest.setup.ts'],
    benchmark: { include: ['web/**/*.bench.ts'] },
  },
});
