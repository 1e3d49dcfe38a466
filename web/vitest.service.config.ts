import { defineConfig } from "vitest/config";
import { testReporters } from "./scripts/test-reporters";

// The page-side service client against a real service: each file starts a throwaway cluster and
// server of its own (tests/service/start-service.ts). Files one after another, so clusters do
// not pile up on a busy machine.
export default defineConfig({
  test: {
    include: ["tests/service/**/*.test.ts"],
    environment: "node",
    reporters: testReporters,
    fileParallelism: false,
    // Safety nets, never assertions: a cluster's start takes seconds on a loaded machine.
    testTimeout: 60_000,
    hookTimeout: 120_000,
  },
});
