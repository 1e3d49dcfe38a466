import { defineConfig } from "vitest/config";

// Logic tests: plain modules under src/, in Node, no browser.
export default defineConfig({
  test: {
    include: ["src/**/*.test.ts", "scripts/**/*.test.ts"],
    environment: "node",
  },
});
