// The folder list in the real application: the connect sheet's count, the root's git branch and
// changed-files mark, and disconnecting, which leaves the folder's identity in place.

import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { connectFromSheet, connectSheet } from "./connect-sheet";
import {
  startApp,
  type Browser,
  type RunningApp,
  clickWhenUsable,
  waitFor,
  whenPresent,
  whenShown,
} from "./harness";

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
  await clickWhenUsable(
    running.browser,
    "nav[aria-label='Note roots'] button[aria-label='Add']",
    "nav[aria-label='Note roots'] button[aria-label='Add']",
  );
  const item = await running.browser.$("//*[@role='menuitem' and normalize-space()='Add folder…']");
  await whenShown(
    running.browser,
    "//*[@role='menuitem' and normalize-space()='Add folder…']",
    () => item,
  );
  await clickWhenUsable(
    running.browser,
    "//*[@role='menuitem' and normalize-space()='Add folder…']",
    () => item,
  );
  await running.chooseFolder(folder);
}

describe("the folder list in the real application", () => {
  it("counts the notes, shows the branch and outside changes, and disconnects without touching the folder", async () => {
    const folder = repository();
    app = await startApp();
    const { browser } = app;
    await whenPresent(browser, "nav[aria-label='Note roots']", "nav[aria-label='Note roots']");

    await pickFolder(app, folder);
    // Two notes: the ignored note and the data file do not count.
    expect(await connectSheet(app)).toEqual({ title: "Field notes", count: "2 notes" });
    await app.screenshot("folder-list-sheet");
    await connectFromSheet(app);

    const [connected] = await waitFor("the folder listed on branch main", async () => {
      const now = await entries(browser);
      return now.length === 1 && now[0]!.branch === "main" ? now : false;
    });
    expect(connected).toMatchObject({
      name: "Field notes",
      branch: "main",
      changed: false,
      state: "Sync off",
    });
    await app.screenshot("folder-list-connected");

    // An outside edit reaches the window as a change batch, which reads the git status again.
    writeFileSync(join(folder, "Ideas.md"), "# Ideas\n\nchanged outside\n");
    await waitFor(
      "the folder marked changed",
      async () => (await entries(browser))[0]?.changed === true,
    );
    await app.screenshot("folder-list-changed");

    const identity = readFileSync(join(folder, ".orvane4/root.json"), "utf8");
    await clickWhenUsable(
      browser,
      `nav[aria-label='Note roots'] button[aria-label='Field notes options']`,
      `nav[aria-label='Note roots'] button[aria-label='Field notes options']`,
    );
    const disconnect = await browser.$("//*[@role='menuitem' and normalize-space()='Disconnect']");
    await whenShown(
      browser,
      "//*[@role='menuitem' and normalize-space()='Disconnect']",
      () => disconnect,
    );
    await app.screenshot("folder-list-root-menu");
    await clickWhenUsable(
      browser,
      "//*[@role='menuitem' and normalize-space()='Disconnect']",
      () => disconnect,
    );
    await waitFor(
      "the folder gone from the list",
      async () => (await entries(browser)).length === 0,
    );
    expect(readFileSync(join(folder, ".orvane4/root.json"), "utf8")).toBe(identity);

    await pickFolder(app, folder);
    await connectFromSheet(app);
    const again = await waitFor("the folder listed again", async () => {
      const now = await entries(browser);
      return now.length === 1 ? now : false;
    });
    expect(again[0]!.id).toBe(connected!.id);
    expect(JSON.parse(identity)).toMatchObject({ rootId: connected!.id });
  });
});
