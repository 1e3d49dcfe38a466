import { defineConfig } from "vitest/config";
import { testReporters } from "./scripts/test-reporters";

// Logic tests: plain modules under src/, in Node, no browser.
export default defineConfig({
  test: {
    include: ["src/**/*.test.ts", "scripts/**/*.test.ts"],
    environment: "node",
    reporters: testReporters,
    // A safety net for a stuck case, never an assertion: on a machine busy with other work the
    // archive and hostile-document cases take seconds that a quiet machine does in milliseconds.
    testTimeout: 60_000,
  },
});
