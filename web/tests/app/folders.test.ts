import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { cancelSheet, connectFromSheet } from "./connect-sheet";
import {
  startApp,
  until,
  xdotool,
  type Browser,
  type RunningApp,
  clickWhenUsable,
  waitFor,
  whenPresent,
  whenShown,
  kUserWaitMs,
} from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

/** A folder of notes, one of them in a sub-folder, inside a parent that holds nothing else. */
function notesFolder(): { parent: string; folder: string; sub: string } {
  const parent = mkdtempSync(join(tmpdir(), "orvane-notes-"));
  const folder = join(parent, "Field notes");
  const sub = join(folder, "trips");
  mkdirSync(sub, { recursive: true });
  writeFileSync(join(folder, "Ideas.md"), "# Ideas\n");
  writeFileSync(join(sub, "Lisbon.md"), "# Lisbon\n");
  return { parent, folder, sub };
}

async function addFolder(running: RunningApp, path: string, shot?: string, closes = true) {
  const { browser } = running;
  await clickWhenUsable(
    browser,
    "nav[aria-label='Note roots'] button[aria-haspopup='menu']",
    "nav[aria-label='Note roots'] button[aria-haspopup='menu']",
  );
  const item = await browser.$("//*[@role='menuitem' and normalize-space()='Add folder…']");
  await whenShown(browser, "//*[@role='menuitem' and normalize-space()='Add folder…']", () => item);
  if (shot) await running.screenshot(shot);
  await clickWhenUsable(
    browser,
    "//*[@role='menuitem' and normalize-space()='Add folder…']",
    () => item,
  );
  await running.chooseFolder(path);
  await connectFromSheet(running, closes);
}

const registry = (browser: Browser) => browser.execute(() => localStorage.getItem("orvane4:roots"));

async function rootEntries(browser: Browser): Promise<{ id: string; name: string }[]> {
  return browser.execute(() =>
    Array.from(document.querySelectorAll("nav[aria-label='Note roots'] [data-root-id]")).map(
      (entry) => ({
        id: entry.getAttribute("data-root-id") ?? "",
        name: entry.querySelector(".root-name")?.textContent ?? "",
      }),
    ),
  );
}

async function listedIds(browser: Browser): Promise<string[]> {
  const ids = () =>
    browser.execute(() =>
      Array.from(document.querySelectorAll("[data-doc-id]")).map(
        (item) => item.getAttribute("data-doc-id") ?? "",
      ),
    );
  await waitFor("the folder's notes in the list", async () => (await ids()).length > 0);
  // The note list is newest first; which of two notes written in one moment is newer is not fixed.
  return (await ids()).sort();
}

async function alertText(browser: Browser): Promise<string> {
  const alert = await browser.$("nav[aria-label='Note roots'] [role='alert']");
  await whenPresent(browser, "nav[aria-label='Note roots'] [role='alert']", () => alert);
  return alert.getText();
}

describe("connecting a folder in the real application", () => {
  it("connects through the GTK chooser, refuses folders around and inside it, and keeps the root across a restart", async () => {
    const { parent, folder, sub } = notesFolder();
    app = await startApp();
    const { browser } = app;
    await whenPresent(browser, "nav[aria-label='Note roots']", "nav[aria-label='Note roots']");
    await app.screenshot("folders-empty");

    await addFolder(app, folder, "folders-add-menu");
    await waitFor("one root in the list", async () => (await rootEntries(browser)).length === 1);
    const identityText = readFileSync(join(folder, ".orvane4/root.json"), "utf8");
    expect(identityText).toMatch(
      /^\{"rootId":"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}","createdAt":\d+\}$/,
    );
    const { rootId } = JSON.parse(identityText) as { rootId: string };
    expect(await rootEntries(browser)).toEqual([{ id: rootId, name: "Field notes" }]);

    const expectedIds = [`fr:${rootId}/Ideas.md`, `fr:${rootId}/trips/Lisbon.md`];
    expect(await listedIds(browser)).toEqual(expectedIds);
    // The note list shows the note's name; its id is the row's data-doc-id. (WebDriver's own
    // text reading counts the list's absolutely placed rows as hidden, so the page is asked.)
    const shown = await browser.execute(
      () =>
        document.querySelector(`nav[aria-label='Notes'] [data-doc-id$="/trips/Lisbon.md"]`)
          ?.textContent,
    );
    expect(shown).toBe("Lisbon");
    await app.screenshot("folders-connected");

    const before = await registry(browser);
    for (const refused of [parent, sub]) {
      await addFolder(app, refused, undefined, false);
      // The sheet stays open with the failure worded for the user.
      expect(await alertText(browser)).toBe("Couldn't connect — something went wrong. Try again.");
      expect(await registry(browser)).toBe(before);
      if (refused === sub) await app.screenshot("folders-refused");
      await cancelSheet(app);
    }

    await addFolder(app, folder);
    await waitFor(
      "the roots' alert to go",
      async () =>
        !(await (await browser.$("nav[aria-label='Note roots'] [role='alert']")).isExisting()),
    );
    expect(await registry(browser)).toBe(before);
    expect(await rootEntries(browser)).toEqual([{ id: rootId, name: "Field notes" }]);

    const home = app.home;
    await app.stop();
    app = await startApp({ home });
    const again = app.browser;
    await waitFor(
      "one root in the list after the restart",
      async () => (await rootEntries(again)).length === 1,
    );
    expect(await rootEntries(again)).toEqual([{ id: rootId, name: "Field notes" }]);
    expect(await registry(again)).toBe(before);
    await clickWhenUsable(
      again,
      `[data-root-id="${rootId}"] button`,
      `[data-root-id="${rootId}"] button`,
    );
    expect(await listedIds(again)).toEqual(expectedIds);
    expect(readFileSync(join(folder, ".orvane4/root.json"), "utf8")).toBe(identityText);
    await app.screenshot("folders-after-restart");
  });

  it("connects a folder from the menu command Open Folder… (Ctrl+Shift+O)", async () => {
    const { folder } = notesFolder();
    app = await startApp();
    const { browser } = app;
    await whenPresent(browser, "nav[aria-label='Note roots']", "nav[aria-label='Note roots']");
    const window = await until("the main window", kUserWaitMs, async () =>
      (await xdotool("search", "--onlyvisible", "--pid", String(app!.appPid)))
        .split("\n")
        .filter(Boolean)
        .pop(),
    );
    await xdotool("windowfocus", "--sync", window);
    await xdotool("key", "--clearmodifiers", "ctrl+shift+o");
    await app.chooseFolder(folder);
    await connectFromSheet(app);
    await waitFor("one root in the list", async () => (await rootEntries(browser)).length === 1);
    const { rootId } = JSON.parse(readFileSync(join(folder, ".orvane4/root.json"), "utf8")) as {
      rootId: string;
    };
    expect(await listedIds(browser)).toEqual([
      `fr:${rootId}/Ideas.md`,
      `fr:${rootId}/trips/Lisbon.md`,
    ]);
  });
});
