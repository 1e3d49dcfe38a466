// The folder list in the real application: the connect sheet's count, the root's git branch and
// changed-files mark, and disconnecting, which leaves the folder's identity in place.

import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { connectFromSheet, connectSheet } from "./connect-sheet";
import { startApp, type Browser, type RunningApp } from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

/** A git repository with two notes, an ignored note and a data file, all committed. */
function repository(): string {
  const folder = join(realpathSync(mkdtempSync(join(tmpdir(), "orvane-list-"))), "Field notes");
  mkdirSync(join(folder, "trips"), { recursive: true });
  writeFileSync(join(folder, "Ideas.md"), "# Ideas\n");
  writeFileSync(join(folder, "trips/Lisbon.md"), "# Lisbon\n");
  writeFileSync(join(folder, "skip.md"), "ignored\n");
  writeFileSync(join(folder, "data.json"), "{}\n");
  writeFileSync(join(folder, ".gitignore"), "skip.md\n.orvane4/\n");
  const git = (...args: string[]) =>
    execFileSync("git", ["-C", folder, ...args], { stdio: "ignore" });
  git("init", "-q", "-b", "main");
  git("add", ".");
  git("-c", "user.name=Ada", "-c", "user.email=ada@example.com", "commit", "-q", "-m", "notes");
  return folder;
}

interface Entry {
  id: string;
  name: string;
  branch: string;
  changed: boolean;
  state: string;
}

const entries = (browser: Browser): Promise<Entry[]> =>
  browser.execute(() =>
    Array.from(document.querySelectorAll("nav[aria-label='Note roots'] [data-root-id]")).map(
      (entry) => ({
        id: entry.getAttribute("data-root-id") ?? "",
        name: entry.querySelector(".root-name")?.textContent ?? "",
        branch: entry.querySelector(".root-branch")?.textContent ?? "",
        changed: entry.querySelector("[aria-label='Changed files']") !== null,
        state: entry.querySelector(".root-state")?.textContent ?? "",
      }),
    ),
  );

async function pickFolder(running: RunningApp, folder: string) {
  await (await running.browser.$("nav[aria-label='Note roots'] button[aria-label='Add']")).click();
  const item = await running.browser.$("//*[@role='menuitem' and normalize-space()='Add folder…']");
  await item.waitForDisplayed({ timeout: 5_000 });
  await item.click();
  await running.chooseFolder(folder);
}

describe("the folder list in the real application", () => {
  it("counts the notes, shows the branch and outside changes, and disconnects without touching the folder", async () => {
    const folder = repository();
    app = await startApp();
    const { browser } = app;
    await (await browser.$("nav[aria-label='Note roots']")).waitForExist({ timeout: 15_000 });

    await pickFolder(app, folder);
    // Two notes: the ignored note and the data file do not count.
    expect(await connectSheet(app)).toEqual({ title: "Field notes", count: "2 notes" });
    await app.screenshot("folder-list-sheet");
    await connectFromSheet(app);

    const [connected] = await browser.waitUntil(
      async () => {
        const now = await entries(browser);
        return now.length === 1 && now[0]!.branch === "main" ? now : false;
      },
      { timeout: 15_000 },
    );
    expect(connected).toMatchObject({
      name: "Field notes",
      branch: "main",
      changed: false,
      state: "Sync off",
    });
    await app.screenshot("folder-list-connected");

    // An outside edit reaches the window as a change batch, which reads the git status again.
    writeFileSync(join(folder, "Ideas.md"), "# Ideas\n\nchanged outside\n");
    await browser.waitUntil(async () => (await entries(browser))[0]?.changed === true, {
      timeout: 15_000,
    });
    await app.screenshot("folder-list-changed");

    const identity = readFileSync(join(folder, ".orvane4/root.json"), "utf8");
    await (
      await browser.$(`nav[aria-label='Note roots'] button[aria-label='Field notes options']`)
    ).click();
    const disconnect = await browser.$("//*[@role='menuitem' and normalize-space()='Disconnect']");
    await disconnect.waitForDisplayed({ timeout: 5_000 });
    await app.screenshot("folder-list-root-menu");
    await disconnect.click();
    await browser.waitUntil(async () => (await entries(browser)).length === 0, { timeout: 15_000 });
    expect(readFileSync(join(folder, ".orvane4/root.json"), "utf8")).toBe(identity);

    await pickFolder(app, folder);
    await connectFromSheet(app);
    const again = await browser.waitUntil(
      async () => {
        const now = await entries(browser);
        return now.length === 1 ? now : false;
      },
      { timeout: 15_000 },
    );
    expect(again[0]!.id).toBe(connected!.id);
    expect(JSON.parse(identity)).toMatchObject({ rootId: connected!.id });
  });
});
