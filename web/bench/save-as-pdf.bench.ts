// Save As PDF of a 200 KB note in the real application, from the moment the save dialog is
// answered until the page says "Saved.", against the converter alone on the same text (the
// pandoc sidecar with the arguments `convert_to` gives it; the note is too long for one
// command-line argument of `orvane-invoke`). Needs a display and a D-Bus session:
//   xvfb-run -a dbus-run-session -- npm run bench -- bench/save-as-pdf.bench.ts

import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, bench, describe } from "vitest";
import { kRepoRoot, startApp, until, xdotool, type RunningApp } from "../tests/app/harness";

const root = mkdtempSync(join(tmpdir(), "orvane-pdf-bench-"));
const folder = join(root, "Notes");
mkdirSync(folder, { recursive: true });
const lines = ["# Long note", ""];
while (lines.join("\n").length < 200 * 1024)
  lines.push(
    `Paragraph ${lines.length}: ordinary words of a long note, written out to fill a page or two of text.`,
    "",
  );
const markdown = lines.join("\n");
writeFileSync(join(folder, "Long.md"), markdown);

const figures: Record<string, number> = {};
const once = { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 };

async function windowsOf(app: RunningApp): Promise<string[]> {
  return (await xdotool("search", "--onlyvisible", "--pid", String(app.appPid)).catch(() => ""))
    .split("\n")
    .filter(Boolean);
}

describe("Save As PDF of a 200 KB note", () => {
  bench(
    "the converter alone (peer)",
    () => {
      const work = mkdtempSync(join(root, "work-"));
      writeFileSync(join(work, "input.md"), markdown);
      const started = performance.now();
      const run = spawnSync(
        join(kRepoRoot, "build/binaries/pandoc"),
        [
          join(work, "input.md"),
          "-o",
          join(work, "output.pdf"),
          "--from=gfm+hard_line_breaks",
          "--pdf-engine=typst",
          "--variable=mainfont:Helvetica Neue",
          "--variable=monofont:Menlo",
        ],
        {
          cwd: work,
          env: { ...process.env, TYPST_FONT_PATHS: "/usr/share/fonts:/usr/local/share/fonts" },
        },
      );
      figures.converterMs = performance.now() - started;
      if (run.status !== 0) throw new Error(String(run.stderr));
    },
    once,
  );
  bench(
    "the application: dialog answered to Saved.",
    async () => {
      const app = await startApp();
      try {
        const { browser } = app;
        await (
          await browser.$("nav[aria-label='Note roots'] button[aria-haspopup='menu']")
        ).click();
        await (
          await browser.$("//*[@role='menuitem' and normalize-space()='Add folder…']")
        ).click();
        await app.chooseFolder(folder);
        const handles = await browser.getWindowHandles();
        await browser.execute(
          (path) => {
            void (
              window as unknown as {
                __ORVANE__: { invoke(c: string, a: unknown): Promise<unknown> };
              }
            ).__ORVANE__.invoke("open_in_new_window", { path });
          },
          join(folder, "Long.md"),
        );
        const handle = await until("the new window", 20_000, async () =>
          (await browser.getWindowHandles()).find((h) => !handles.includes(h)),
        );
        await browser.switchToWindow(handle);
        await until("the note", 30_000, async () =>
          (await browser.execute(() =>
            document.querySelector("main.app-shell")?.getAttribute("data-start"),
          )) === "opened"
            ? true
            : undefined,
        );
        const before = await windowsOf(app);
        await browser.execute(() => {
          void (
            window as unknown as { __ORVANE__: { invoke(c: string, a: unknown): Promise<unknown> } }
          ).__ORVANE__.invoke("plugin:event|emit", {
            event: "orvane4:menu",
            payload: "save-as:pdf",
          });
        });
        const dialog = await until("the Save As dialog", 20_000, async () =>
          (await windowsOf(app)).find((id) => !before.includes(id)),
        );
        await xdotool("windowfocus", "--sync", dialog);
        await xdotool("key", "--clearmodifiers", "ctrl+a");
        await xdotool("type", "--delay", "5", join(root, "long.pdf"));
        const started = performance.now();
        await xdotool("key", "Return");
        await until("Saved.", 120_000, async () =>
          (await browser.execute(() => document.querySelector(".status-line")?.textContent)) ===
          "Saved."
            ? true
            : undefined,
        );
        figures.appMs = performance.now() - started;
        if (!existsSync(join(root, "long.pdf"))) throw new Error("no PDF written");
      } finally {
        await app.stop();
      }
    },
    once,
  );
});

afterAll(() => {
  console.log(
    [
      `Save As PDF in the application: ${figures.appMs?.toFixed(0)} ms`,
      `the converter alone:            ${figures.converterMs?.toFixed(0)} ms`,
      `ratio: ${((figures.appMs ?? 0) / (figures.converterMs ?? 1)).toFixed(2)} (target ≤ 1.25)`,
    ].join("\n"),
  );
  rmSync(root, { recursive: true, force: true });
});
