// The sidebar's folder rows in the real application at the default 248 px sidebar: a git
// folder's name stays whole, its branch and state are readable under it, and the tooltip holds
// all three.

import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import type { RunningApp } from "./harness";
import { notesFolder, registryOf, shot, startWithRegistry, type Folder } from "./window-fixture";
import { waitFor } from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

/** A git repository on `branch` with one committed note; `changed` leaves an edit uncommitted. */
function repository(name: string, branch: string, changed: boolean): Folder {
  const folder = notesFolder({ "Ideas.md": "# Ideas\n", ".gitignore": ".orvane4/\n" }, name);
  const git = (...args: string[]) =>
    execFileSync("git", ["-C", folder.path, ...args], { stdio: "ignore" });
  git("init", "-q", "-b", branch);
  git("add", ".");
  git("-c", "user.name=Ada", "-c", "user.email=ada@example.com", "commit", "-q", "-m", "notes");
  if (changed) writeFileSync(join(folder.path, "Ideas.md"), "# Ideas\n\nchanged\n");
  return folder;
}

interface Row {
  name: string;
  /** The name's own width and the width its text needs. */
  shown: number;
  needed: number;
  branch: string;
  /** The same for the line of the branch and the state. */
  metaShown: number;
  metaNeeded: number;
  changed: boolean;
  state: string;
  tooltip: string;
  /** The row's right edge, its menu button's left edge, and the sidebar's right edge. */
  right: number;
  menuLeft: number;
  sidebarRight: number;
}

const rows = (running: RunningApp): Promise<Row[]> =>
  running.browser.execute(() =>
    Array.from(document.querySelectorAll("nav[aria-label='Note roots'] [data-root-id]")).map(
      (entry) => {
        const name = entry.querySelector(".root-name") as HTMLElement;
        const meta = entry.querySelector(".root-meta") as HTMLElement | null;
        const button = entry.querySelector(".note-root") as HTMLElement;
        const menu = entry.querySelector(".root-options button") as HTMLElement;
        const aside = document.querySelector("aside[aria-label='Sidebar']") as HTMLElement;
        return {
          name: name.textContent ?? "",
          shown: name.clientWidth,
          needed: name.scrollWidth,
          branch: entry.querySelector(".root-branch")?.textContent ?? "",
          metaShown: meta?.clientWidth ?? 0,
          metaNeeded: meta?.scrollWidth ?? 0,
          changed: entry.querySelector("[aria-label='Changed files']") !== null,
          state: entry.querySelector(".root-state")?.textContent ?? "",
          tooltip: button.title,
          right: button.getBoundingClientRect().right,
          menuLeft: menu.getBoundingClientRect().left,
          sidebarRight: aside.getBoundingClientRect().right,
        };
      },
    ),
  );

describe("the folder rows in the real application", () => {
  it("keeps a git folder's whole name, branch and state readable at the default sidebar width, and all three in the tooltip", async () => {
    const research = repository("Research notes", "main", true);
    const alpha = repository("Alpha", "conf-branch", false);
    app = await startWithRegistry(
      registryOf({ folder: research, name: "Research notes" }, { folder: alpha, name: "Alpha" }),
    );
    const { browser } = app;
    expect(
      await browser.execute(() =>
        Math.round(
          document.querySelector("aside[aria-label='Sidebar']")!.getBoundingClientRect().width,
        ),
      ),
    ).toBe(248);
    // Both git answers are in: the branches and the changed-files mark are shown.
    const [first, second] = await waitFor("both folders' git status", async () => {
      const now = await rows(app!);
      return now.length === 2 &&
        now[0]!.branch === "main" &&
        now[0]!.changed &&
        now[1]!.branch === "conf-branch"
        ? now
        : false;
    });
    await shot(app, "folder-rows-default-width");

    for (const [row, name, branch] of [
      [first!, "Research notes", "main"],
      [second!, "Alpha", "conf-branch"],
    ] as const) {
      expect(row.name).toBe(name);
      // The whole name is drawn: its box is as wide as its text needs.
      expect(row.shown).toBeGreaterThan(0);
      expect(row.needed - row.shown, `${name} is cut`).toBeLessThanOrEqual(0);
      expect(row.tooltip).toBe(`${name} · ${branch} · Sync off`);
      // At this width the branch and the state are whole too, and drawn.
      expect([row.branch, row.state]).toEqual([branch, "Sync off"]);
      expect(row.metaShown).toBeGreaterThan(0);
      expect(
        row.metaNeeded - row.metaShown,
        `${name}'s branch and state are cut`,
      ).toBeLessThanOrEqual(0);
      // The row stays on its line inside the sidebar, clear of its menu button.
      expect(row.right).toBeLessThanOrEqual(row.menuLeft);
      expect(row.menuLeft).toBeLessThan(row.sidebarRight);
    }
  });
});
