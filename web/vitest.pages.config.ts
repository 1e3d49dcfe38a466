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
    // Safety nets for a stuck page, never assertions: on a machine busy with other work one
    // page test (a browser context, a PDF's first draw) takes tens of seconds.
    testTimeout: 90_000,
    // A condition polled for (a write, a width) has this long before the poll gives up.
    expect: { poll: { timeout: 30_000 } },
    hookTimeout: 120_000,
  },
});
