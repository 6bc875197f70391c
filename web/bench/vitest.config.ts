// Benchmarks of the front end's models, run by scripts/bench.sh only (never by npm test).
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { root: `${import.meta.dirname}/..`, include: ['bench/**/*.bench.ts'], environment: 'node', testTimeout: 600_000, setupFiles: ['test/setup/words.ts'] },
});
