import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['web/**/*.test.ts'],
    environment: 'node',
    testTimeout: 30000,
    setupFiles: ['./vitest.setup.ts'],
    benchmark: { include: ['web/**/*.bench.ts'] },
  },
});
