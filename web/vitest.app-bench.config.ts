import { defineConfig } from "vitest/config";

// Benchmarks of the real application (tests/app-bench), run by bench/note_list_bench: they print
// figures and check no timing.
export default defineConfig({
  test: {
    include: ["tests/app-bench/**/*.bench-app.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 900_000,
    hookTimeout: 120_000,
  },
});
