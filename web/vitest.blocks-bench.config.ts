import { defineConfig } from "vitest/config";

// The block editor's benchmark (bench/block_editor/run): Chromium and MiniBrowser, under Xvfb.
export default defineConfig({
  test: {
    include: ["tests/pages/blocks/*.bench-page.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 600_000,
    hookTimeout: 60_000,
  },
});
