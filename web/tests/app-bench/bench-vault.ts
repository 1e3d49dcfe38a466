// The generated vault the real-application benchmarks share with scripts/bench: the folder named
// by ORVANE_BENCH_VAULT, or a new one from bench/gen_vault.py with ORVANE_BENCH_NOTES notes
// (100,000 by default), and its root identity, so a page can connect it.

import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  realpathSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { kRepoRoot, type Browser } from "../app/harness";

export const kBenchNotes = Number(process.env.ORVANE_BENCH_NOTES ?? 100_000);

export function benchVault(): string {
  const given = process.env.ORVANE_BENCH_VAULT;
  if (given) {
    if (!existsSync(given))
      execFileSync(
        "python3",
        [join(kRepoRoot, "bench/gen_vault.py"), given, "--notes", String(kBenchNotes)],
        { stdio: "inherit" },
      );
    return realpathSync(given);
  }
  const folder = join(mkdtempSync(join(tmpdir(), "orvane-bench-notes-")), "vault");
  execFileSync(
    "python3",
    [join(kRepoRoot, "bench/gen_vault.py"), folder, "--notes", String(kBenchNotes)],
    { stdio: "inherit" },
  );
  return realpathSync(folder);
}

/** Removes a vault that benchVault generated in a temporary folder; a given one stays. */
export function dropGeneratedVault(folder: string): void {
  if (!process.env.ORVANE_BENCH_VAULT) rmSync(dirname(folder), { recursive: true, force: true });
}

export function identityOf(folder: string): string {
  const file = join(folder, ".orvane4/root.json");
  if (existsSync(file))
    return (JSON.parse(readFileSync(file, "utf8")) as { rootId: string }).rootId;
  const rootId = randomUUID();
  mkdirSync(join(folder, ".orvane4"), { recursive: true });
  writeFileSync(file, JSON.stringify({ rootId, createdAt: Date.now() }));
  return rootId;
}

/** Seeds the root registry with the folder as the window's one root (the page reloads after). */
export async function seedRoot(browser: Browser, folder: string, rootId: string): Promise<void> {
  const roots = JSON.stringify([
    { id: rootId, path: folder, name: "Bench", sync: false, state: "local" },
  ]);
  await browser.execute((text) => localStorage.setItem("orvane4:roots", text), roots);
}

export const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
