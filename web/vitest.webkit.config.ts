import { defineConfig } from "vitest/config";

// Page tests in WebKit: MiniBrowser through WebKitWebDriver, under Xvfb. One file at a time.
export default defineConfig({
  test: {
    include: ["tests/pages/**/*.webkit.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
