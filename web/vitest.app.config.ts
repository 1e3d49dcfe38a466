import { defineConfig } from "vitest/config";
import { testReporters } from "./scripts/test-reporters";

// The real application under WebDriver (tests/app/harness.ts): one app at a time, files one after
// another, generous bounds for a webview starting under Xvfb. Run by scripts/test.d/e2e-web.
export default defineConfig({
  test: {
    include: ["tests/app/**/*.test.ts"],
    environment: "node",
    reporters: testReporters,
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 60_000,
  },
});
