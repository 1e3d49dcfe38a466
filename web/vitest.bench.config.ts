import { defineConfig } from "vitest/config";

// Benchmarks (bench/): programs that print their figures; never part of the test suites.
export default defineConfig({
  test: {
    benchmark: { include: ["bench/**/*.bench.ts"] },
    environment: "node",
    testTimeout: 600_000,
    hookTimeout: 600_000,
  },
});
