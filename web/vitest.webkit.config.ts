import { defineConfig } from "vitest/config";
import { testReporters } from "./scripts/test-reporters";

// Page tests in WebKit: MiniBrowser through WebKitWebDriver, under Xvfb. One file at a time.
export default defineConfig({
  test: {
    include: ["tests/pages/**/*.webkit.ts"],
    environment: "node",
    reporters: testReporters,
    fileParallelism: false,
    // Safety nets, never assertions: WebKit under Xvfb on a busy machine is slow to start.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // A condition polled for (a write, a flash gone) has this long before the poll gives up.
    expect: { poll: { timeout: 30_000 } },
  },
});
