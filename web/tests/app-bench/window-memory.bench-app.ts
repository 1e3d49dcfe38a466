// The window's memory with a large folder and one note open, beside a bare GTK window holding one
// WebKitGTK view of a static page (bench/bare_window), both under the same X server: the
// proportional set size (PSS) of each program with every process below it, settled. Figures are
// printed, nothing is asserted. The folder comes from ORVANE_BENCH_VAULT, or is generated with
// ORVANE_BENCH_NOTES notes (bench/window_memory_bench makes it 20,000).

import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { it } from "vitest";
import { appEnvironment, clickWhenUsable, freshHome, startApp, until } from "../app/harness";
import { benchVault, dropGeneratedVault, identityOf, seedRoot } from "./bench-vault";
import { endChild } from "./static-start";

const kBareWindow = process.env.ORVANE_BARE_WINDOW ?? "";
const kSettleMs = Number(process.env.ORVANE_BENCH_SETTLE_MS ?? 5000);
const kNoteShownMark = "orvane:note-shown";

const settle = (ms: number) => new Promise((done) => setTimeout(done, ms));

/** PSS in kB of a process and every process below it, with each one's share by name. */
function treePss(root: number): { total: number; byName: Map<string, number> } {
  const parents = new Map<number, number>();
  const names = new Map<number, string>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      parents.set(Number(entry), Number(stat.slice(close + 2).split(" ")[1]));
      names.set(Number(entry), stat.slice(stat.indexOf("(") + 1, close));
    } catch {
      // Gone meanwhile.
    }
  }
  const inTree = (pid: number): boolean => {
    for (let at: number | undefined = pid; at !== undefined && at > 1; at = parents.get(at))
      if (at === root) return true;
    return false;
  };
  let total = 0;
  const byName = new Map<string, number>();
  for (const pid of parents.keys()) {
    if (!inTree(pid)) continue;
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const pss = Number(/^Pss:\s*(\d+)/m.exec(rollup)?.[1] ?? 0);
      total += pss;
      const name = names.get(pid) ?? "?";
      byName.set(name, (byName.get(name) ?? 0) + pss);
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return { total, byName };
}

const mb = (kb: number) => `${(kb / 1024).toFixed(0)} MB`;
const shares = (byName: Map<string, number>) =>
  [...byName]
    .sort((a, b) => b[1] - a[1])
    .map(([name, kb]) => `${name} ${mb(kb)}`)
    .join(", ");

async function barePss(): Promise<{ total: number; byName: Map<string, number> }> {
  if (!kBareWindow) throw new Error("ORVANE_BARE_WINDOW names no bare window program");
  const home = freshHome();
  const folder = mkdtempSync(join(tmpdir(), "orvane-bare-"));
  const page = join(folder, "page.html");
  writeFileSync(page, `<!doctype html><meta charset="utf-8"><title>bare</title><p>A page.</p>`);
  const bare = spawn(kBareWindow, [pathToFileURL(page).href], {
    env: appEnvironment(home),
    stdio: "ignore",
  });
  try {
    await until("the bare window's web process", 60_000, () =>
      treePss(bare.pid!).byName.has("WebKitWebProces") ? true : undefined,
    );
    await settle(kSettleMs);
    return treePss(bare.pid!);
  } finally {
    await endChild(bare);
    rmSync(folder, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true });
  }
}

it("prints the window's memory beside a bare WebKitGTK window", async () => {
  const vault = benchVault();
  const rootId = identityOf(vault);
  const loadBefore = loadavg()[0]!;
  const floor = await barePss();
  const app = await startApp();
  try {
    const { browser } = app;
    await settle(kSettleMs);
    const empty = treePss(app.appPid);
    await seedRoot(browser, vault, rootId);
    await browser.refresh();
    const count = await until("the folder's notes listed", 120_000, async () => {
      const listed = await browser.execute(() =>
        Number(document.querySelector("nav[aria-label='Notes']")?.getAttribute("data-count") ?? 0),
      );
      return listed > 0 ? listed : undefined;
    });
    await settle(kSettleMs);
    const listed = treePss(app.appPid);
    await clickWhenUsable(
      browser,
      "the first note in the list",
      "nav[aria-label='Notes'] [data-doc-id]",
    );
    await until("the note shown", 60_000, async () =>
      (await browser.execute(
        (mark: string) => performance.getEntriesByName(mark).length > 0,
        kNoteShownMark,
      ))
        ? true
        : undefined,
    );
    await settle(kSettleMs);
    const window = treePss(app.appPid);
    await app.screenshot("bench-window-memory");
    console.log(
      [
        `window memory (PSS, settled ${kSettleMs / 1000} s); load average ${loadBefore.toFixed(1)} at the start, ${loadavg()[0]!.toFixed(1)} at the end`,
        `  the window, ${count} notes listed, one note open  ${mb(window.total)}   (${shares(window.byName)})`,
        `    no folder: ${mb(empty.total)} (${shares(empty.byName)}); the folder listed, no note open: ${mb(listed.total)} (${shares(listed.byName)})`,
        `  a bare GTK + WebKitGTK window on a static page     ${mb(floor.total)}   (${shares(floor.byName)})`,
        `  ratio ${(window.total / floor.total).toFixed(2)}x the bare window (target 1.3x)`,
      ].join("\n"),
    );
  } finally {
    await app.stop();
    dropGeneratedVault(vault);
  }
});
