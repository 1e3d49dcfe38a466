import { defineConfig } from "vitest/config";
import { testReporters } from "./scripts/test-reporters";

// The real application under WebDriver (tests/app/harness.ts): one app at a time in a run, files
// one after another. scripts/test.d/e2e-web runs several files at once, each in a run, a display
// and a D-Bus session of its own.
export default defineConfig({
  test: {
    include: ["tests/app/**/*.test.ts"],
    environment: "node",
    reporters: testReporters,
    fileParallelism: false,
    // Safety nets for a stuck case, never assertions: each wait of a case has its own bound
    // (tests/app/harness.ts), and a case of a dozen waits on a busy machine takes minutes.
    testTimeout: 600_000,
    hookTimeout: 120_000,
  },
});
