import { defineConfig } from "vitest/config";
import { testReporters } from "./scripts/test-reporters";

// Page tests: the exported pages in headless Chromium with a fake bridge. One browser per file,
// files one after another so the machine's cores stay free for the other suites.
export default defineConfig({
  test: {
    include: ["tests/pages/**/*.test.ts"],
    environment: "node",
    reporters: testReporters,
    fileParallelism: false,
    testTimeout: 20_000,
    hookTimeout: 30_000,
  },
});
