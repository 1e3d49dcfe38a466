// Builds the harness pages (the PDF viewer, pdf.js's own viewer as the benchmark's peer, the
// layout's view boundary, the diagram renderer, the account sheet, the account and connections
// settings) with Vite, outside the static export, so nothing of them ships.

import { mkdirSync, readdirSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const here = dirname(fileURLToPath(import.meta.url));
export const kWebDir = join(here, "..", "..", "..");
export const kHarnessOut = join(kWebDir, ".harness-out");

const alive = (pid: number) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return (error as NodeJS.ErrnoException).code === "EPERM";
  }
};

/**
 * Builds the pages into a folder of this process's own and answers it (served at its root, the
 * pages are under /harness/). Each process has its own folder because suites run at once: a
 * benchmark's build emptying a shared folder took the pages from under a running page test.
 * The test runner ends its workers without their exit handlers, so the folders of processes
 * that are gone are removed here.
 */
export async function buildHarness(): Promise<string> {
  mkdirSync(kHarnessOut, { recursive: true });
  for (const name of readdirSync(kHarnessOut)) {
    const pid = /^build-(\d+)$/.exec(name)?.[1];
    if (pid !== undefined && Number(pid) !== process.pid && !alive(Number(pid)))
      rmSync(join(kHarnessOut, name), { recursive: true, force: true });
  }
  const root = join(kHarnessOut, `build-${process.pid}`);
  await build({
    root: here,
    base: "/harness/",
    logLevel: "error",
    configFile: false,
    resolve: { alias: { "@": kWebDir } },
    build: {
      outDir: join(root, "harness"),
      emptyOutDir: true,
      minify: true,
      rollupOptions: {
        input: {
          viewer: join(here, "viewer.html"),
          peer: join(here, "peer.html"),
          boundary: join(here, "boundary.html"),
          diagram: join(here, "diagram.html"),
          account: join(here, "account-sheet.html"),
          settings: join(here, "settings.html"),
        },
      },
    },
  });
  return root;
}
