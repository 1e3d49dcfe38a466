// Builds the harness pages (the PDF viewer, pdf.js's own viewer as the benchmark's peer, the
// layout's view boundary, the diagram renderer, the account sheet) with Vite,
// outside the static export, so nothing of them ships.

import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const here = dirname(fileURLToPath(import.meta.url));
export const kWebDir = join(here, "..", "..", "..");
export const kHarnessOut = join(kWebDir, ".harness-out");

export async function buildHarness(): Promise<string> {
  await build({
    root: here,
    base: "/harness/",
    logLevel: "error",
    configFile: false,
    resolve: { alias: { "@": kWebDir } },
    build: {
      outDir: join(kHarnessOut, "harness"),
      emptyOutDir: true,
      minify: true,
      rollupOptions: {
        input: {
          viewer: join(here, "viewer.html"),
          peer: join(here, "peer.html"),
          boundary: join(here, "boundary.html"),
          diagram: join(here, "diagram.html"),
          account: join(here, "account-sheet.html"),
        },
      },
    },
  });
  return kHarnessOut;
}
