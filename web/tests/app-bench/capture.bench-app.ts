// Quick capture and git status in the real application. Figures are printed, nothing is asserted
// about time.
// - Capture: Ctrl+Enter in the capture window to the note active in `main` (User Timing mark
//   `orvane:captured-note-open` of the main window, wall clock), 20 captures, warm app.
// - git status: in a repository of ORVANE_BENCH_FILES files (50,000 by default), a note written
//   every 400 ms for ORVANE_BENCH_SECONDS (60) while the window watches the folder; a `git` on
//   PATH ahead of the real one logs when each `status` starts and ends, so overlaps and the
//   number of runs are counted, against the time of one `git status --porcelain` alone.

import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import {
  chmodSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  realpathSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { it } from "vitest";
import { kRepoRoot, startApp, until, xdotool, type Browser, type RunningApp } from "../app/harness";

const kCaptures = 20;
const kFiles = Number(process.env.ORVANE_BENCH_FILES ?? 50_000);
const kSeconds = Number(process.env.ORVANE_BENCH_SECONDS ?? 60);
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

function rootFolder(folder: string): string {
  const rootId = randomUUID();
  mkdirSync(join(folder, ".orvane4"), { recursive: true });
  writeFileSync(
    join(folder, ".orvane4/root.json"),
    JSON.stringify({ rootId, createdAt: Date.now() }),
  );
  return rootId;
}

async function startWith(folder: string, rootId: string): Promise<RunningApp> {
  const app = await startApp();
  const roots = JSON.stringify([
    { id: rootId, path: folder, name: "Bench", sync: false, state: "local" },
  ]);
  await app.browser.execute((text) => localStorage.setItem("orvane4:roots", text), roots);
  await app.browser.refresh();
  await app.browser.waitUntil(
    async () => (await app.browser.$$("nav[aria-label='Notes'] [data-doc-id]").length) > 0,
    { timeout: 300_000 },
  );
  return app;
}

const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)]!;
};

async function openedAt(browser: Browser, id: string): Promise<number | undefined> {
  return browser.execute(
    (wanted) =>
      (performance.getEntriesByName("orvane:captured-note-open") as PerformanceMark[])
        .map((mark) => mark.detail as { id: string; at: number })
        .find((detail) => detail.id === wanted)?.at,
    id,
  );
}

it("capture: Ctrl+Enter to the note active in main", async () => {
  const folder = realpathSync(mkdtempSync(join(tmpdir(), "orvane-bench-capture-")));
  writeFileSync(join(folder, "Start.md"), "# Start\n");
  const rootId = rootFolder(folder);
  const app = await startWith(folder, rootId);
  const { browser } = app;
  const main = await browser.getWindowHandle();
  const window = (await xdotool("search", "--onlyvisible", "--pid", String(app.appPid)))
    .split("\n")
    .filter(Boolean)
    .pop()!;
  const times: number[] = [];
  try {
    for (let k = 0; k <= kCaptures; k++) {
      await xdotool("windowactivate", "--sync", window).catch(() =>
        xdotool("windowfocus", "--sync", window),
      );
      await xdotool("key", "--clearmodifiers", "ctrl+alt+n");
      const capture = await until("the capture window", 15_000, async () =>
        (await browser.getWindowHandles()).find((h) => h !== main),
      );
      await browser.switchToWindow(capture);
      const area = await browser.$("textarea[aria-label='Write a note']");
      await area.waitForExist({ timeout: 15_000 });
      // The first capture warms the app and is not counted.
      const title = `Capture ${k} ${randomUUID().slice(0, 8)}`;
      await area.addValue(title);
      const pressed = Date.now();
      await browser.keys(["Control", "Enter"]).catch(() => undefined);
      await until("the capture window to close", 15_000, async () =>
        (await browser.getWindowHandles()).length === 1 ? true : undefined,
      );
      await browser.switchToWindow(main);
      const at = await until("the note active in main", 15_000, () =>
        openedAt(browser, `fr:${rootId}/${title}.md`),
      );
      if (k > 0) times.push(at - pressed);
    }
  } finally {
    await app.stop();
  }
  console.log(
    `capture → active in main, ${kCaptures} captures: p50 ${percentile(times, 50)} ms, p95 ${percentile(times, 95)} ms, max ${Math.max(...times)} ms (target p95 ≤ 300 ms)`,
  );
});

it("git status: saves every 400 ms in a large repository", async () => {
  const folder = join(realpathSync(mkdtempSync(join(tmpdir(), "orvane-bench-git-"))), "repo");
  execFileSync(
    "python3",
    [join(kRepoRoot, "bench/gen_vault.py"), folder, "--notes", String(kFiles)],
    { stdio: "inherit" },
  );
  const rootId = rootFolder(folder);
  const realGit = execFileSync("sh", ["-c", "command -v git"], { encoding: "utf8" }).trim();
  const single: number[] = [];
  for (let k = 0; k < 3; k++) {
    const start = performance.now();
    execFileSync(realGit, ["-C", folder, "status", "--porcelain=v1", "-b", "-z", "--", "."], {
      stdio: "ignore",
    });
    single.push(performance.now() - start);
  }
  const alone = Math.min(...single);

  const shim = mkdtempSync(join(tmpdir(), "orvane-git-shim-"));
  const log = join(shim, "runs.log");
  writeFileSync(
    join(shim, "git"),
    `#!/bin/sh\ncase " $* " in *" status "*) echo "start $(date +%s%N)" >> '${log}'; '${realGit}' "$@"; code=$?; echo "end $(date +%s%N)" >> '${log}'; exit $code;; esac\nexec '${realGit}' "$@"\n`,
  );
  chmodSync(join(shim, "git"), 0o755);
  writeFileSync(log, "");
  const path = process.env.PATH;
  process.env.PATH = `${shim}:${path}`;
  let app: RunningApp | undefined;
  try {
    app = await startWith(folder, rootId);
    await sleep(2_000);
    writeFileSync(log, "");
    const end = Date.now() + kSeconds * 1000;
    for (let k = 0; Date.now() < end; k++) {
      writeFileSync(join(folder, "Bench save.md"), `# Bench save\n\n${k}\n`);
      await sleep(400);
    }
    await sleep(Math.max(2_000, alone * 3));
  } finally {
    process.env.PATH = path;
    await app?.stop();
  }
  const events = readFileSync(log, "utf8")
    .trim()
    .split("\n")
    .filter(Boolean)
    .map((line) => line.split(" ") as ["start" | "end", string]);
  let running = 0;
  let most = 0;
  let runs = 0;
  for (const [kind] of events) {
    running += kind === "start" ? 1 : -1;
    if (kind === "start") runs++;
    most = Math.max(most, running);
  }
  const bound = 2 + (kSeconds * 1000) / alone;
  console.log(
    `git status, ${kFiles} files, a save every 400 ms for ${kSeconds} s: ${runs} runs (bound ${bound.toFixed(1)} = 2 + ${kSeconds} s ÷ ${alone.toFixed(0)} ms alone), at most ${most} at once (target 1)`,
  );
});
