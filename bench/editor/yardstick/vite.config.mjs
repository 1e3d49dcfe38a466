// Bundles the yardstick page into one script that a file:// page can load.
export default {
  base: "./",
  logLevel: "warn",
  build: { modulePreload: false, assetsInlineLimit: 0, rollupOptions: { output: { format: "iife", inlineDynamicImports: true } } },
};
