import { defineConfig } from "vitest/config";
import { testReporters } from "./scripts/test-reporters";

// Page tests in WebKit: MiniBrowser through WebKitWebDriver, under Xvfb. One file at a time.
export default defineConfig({
  test: {
    include: ["tests/pages/**/*.webkit.ts"],
    environment: "node",
    reporters: testReporters,
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
