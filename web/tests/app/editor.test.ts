import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { formatDataFile } from "../../src/editor/data-format";
import { connectFromSheet } from "./connect-sheet";
import { kUserWaitMs, startApp, until, xdotool, type Browser, type RunningApp } from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

async function addFolder(running: RunningApp, path: string) {
  await (
    await running.browser.$("nav[aria-label='Note roots'] button[aria-haspopup='menu']")
  ).click();
  await (
    await running.browser.$("//*[@role='menuitem' and normalize-space()='Add folder…']")
  ).click();
  await running.chooseFolder(path);
  await connectFromSheet(running);
}

const editorText = (browser: Browser) =>
  browser.execute(() =>
    Array.from(document.querySelectorAll(".note-surface .cm-line"))
      .map((line) => line.textContent)
      .join("\n"),
  );

/** The tests read the note's text from the editor's lines: Markdown source shows it as it stands. */
async function inSourceView(browser: Browser) {
  await browser.execute(() => localStorage.setItem("orvane4:source-view", "1"));
  await browser.refresh();
  await browser.waitUntil(
    async () =>
      ((await browser.execute(() =>
        document.querySelector("main.app-shell")?.getAttribute("data-start"),
      )) ?? "starting") !== "starting",
    { timeout: 30_000 },
  );
}

/** Keys as a person presses them, through X to the focused window, so the native menu sees them first. */
async function keys(...combos: string[]) {
  for (const combo of combos) {
    await xdotool("key", "--clearmodifiers", combo);
    await sleep(150);
  }
}

async function focusAppWindow() {
  const window = await until("the main window", 15_000, async () => {
    const found = await xdotool("search", "--onlyvisible", "--name", "^Orvane$").catch(() => "");
    return found.split("\n").filter(Boolean).pop();
  });
  await xdotool("windowactivate", "--sync", window).catch(() =>
    xdotool("windowfocus", "--sync", window),
  );
}

describe("writing a note in the real application", () => {
  it("opens a folder note, saves typing, formats through the menu once, inserts a table, finds, pastes plain and saves on close", async () => {
    const folder = mkdtempSync(join(tmpdir(), "orvane-editor-"));
    const file = join(folder, "Plan.md");
    writeFileSync(file, "# Plan\n\nfirst line\n");
    app = await startApp();
    const { browser } = app;
    await inSourceView(browser);
    await (await browser.$("nav[aria-label='Note roots']")).waitForExist({ timeout: 15_000 });
    await addFolder(app, folder);
    const entry = await browser.$(`nav[aria-label='Notes'] [data-doc-id$="/Plan.md"]`);
    await entry.waitForExist({ timeout: 15_000 });
    await entry.click();
    await browser.waitUntil(async () => (await editorText(browser)).includes("first line"), {
      timeout: 15_000,
    });

    // Typing reaches the file without a save command (how soon is the editor benchmark's).
    await (await browser.$(".note-surface .cm-content")).click();
    await focusAppWindow();
    await keys("ctrl+End");
    await xdotool("type", "--delay", "20", "typed words");
    await until("the typed text on disk", kUserWaitMs, () =>
      readFileSync(file, "utf8").includes("typed words") ? true : undefined,
    );
    expect(readFileSync(file, "utf8")).toBe("# Plan\n\nfirst line\ntyped words");

    // Ctrl+B and Ctrl+Shift+2 are the menu's: each acts once (twice would undo itself).
    await keys("ctrl+shift+Left");
    await keys("ctrl+b");
    await browser.waitUntil(async () => (await editorText(browser)).includes("**words**"), {
      timeout: 5_000,
    });
    await keys("ctrl+shift+2");
    await browser.waitUntil(
      async () => (await editorText(browser)).endsWith("\n## typed **words**"),
      { timeout: 5_000 },
    );
    expect(await editorText(browser)).toBe("# Plan\n\nfirst line\n## typed **words**");

    // Insert Table from its menu key: two columns, three rows.
    await keys("ctrl+End", "ctrl+alt+t");
    const dialog = await browser.$("[role='dialog'][aria-labelledby='insert-table-title']");
    await dialog.waitForExist({ timeout: 5_000 });
    await xdotool("type", "2");
    await keys("Tab");
    await xdotool("type", "3");
    await keys("Return");
    await dialog.waitForExist({ timeout: 5_000, reverse: true });
    await browser.waitUntil(async () => (await editorText(browser)).includes("| Col 1 | Col 2 |"), {
      timeout: 5_000,
    });
    expect(await editorText(browser)).toBe(
      "# Plan\n\nfirst line\n## typed **words**\n\n| Col 1 | Col 2 |\n| --- | --- |\n|    |    |\n|    |    |\n",
    );

    // Find through the menu's Ctrl+F: the bar takes the query, Escape gives the editor back.
    await keys("ctrl+f");
    const find = await browser.$("input[aria-label='Find in note']");
    await find.waitForExist({ timeout: 5_000 });
    await sleep(100);
    await xdotool("type", "col");
    await browser.waitUntil(async () => (await browser.$$(".cm-searchMatch").length) >= 2, {
      timeout: 5_000,
    });
    await app.screenshot("editor-find");
    await keys("Escape");
    await find.waitForExist({ timeout: 5_000, reverse: true });

    // Plain paste: copy the heading line's text, paste it at the end with Ctrl+Shift+V.
    await keys("ctrl+Home", "shift+End", "ctrl+c", "ctrl+End", "ctrl+shift+v");
    await browser.waitUntil(async () => (await editorText(browser)).endsWith("\n# Plan"), {
      timeout: 5_000,
    });
    await app.screenshot("editor-note");

    // Closing the window 100 ms after a key still leaves that key's text on disk.
    await xdotool("type", "Z");
    await sleep(100);
    void browser
      .execute(
        () =>
          void (
            window as unknown as { __ORVANE__: { invoke(c: string, a: object): Promise<unknown> } }
          ).__ORVANE__.invoke("plugin:window|close", {}),
      )
      .catch(() => undefined);
    await until("the window's close after its save", 15_000, () =>
      readFileSync(file, "utf8").endsWith("# PlanZ") ? true : undefined,
    );
    expect(readFileSync(file, "utf8")).toBe(
      "# Plan\n\nfirst line\n## typed **words**\n\n| Col 1 | Col 2 |\n| --- | --- |\n|    |    |\n|    |    |\n# PlanZ",
    );
  });

  it("formats JSON in the engine with the same error positions and numbers as in Node", async () => {
    const folder = mkdtempSync(join(tmpdir(), "orvane-data-"));
    const file = join(folder, "data.json");
    const broken = '{"big":12345678901234567890,"f":1.0,\n"bad":}\n';
    writeFileSync(file, broken);
    // The same formatter in Node answers where the page (JavaScriptCore) must.
    const inNode = await formatDataFile("data.json", broken);
    expect(inNode).toEqual({ ok: false, line: 2, column: 7 });
    app = await startApp();
    const { browser } = app;
    await inSourceView(browser);
    await (await browser.$("nav[aria-label='Note roots']")).waitForExist({ timeout: 15_000 });
    await addFolder(app, folder);
    const entry = await browser.$(`nav[aria-label='Notes'] [data-doc-id$="/data.json"]`);
    await entry.waitForExist({ timeout: 15_000 });
    await entry.click();
    const format = await browser.$(
      "//div[@class='file-action']/button[normalize-space()='Format']",
    );
    await format.waitForExist({ timeout: 15_000 });
    await format.click();
    const toast = await browser.$("div.toast[role='status']");
    await toast.waitForExist({ timeout: 5_000 });
    expect(await toast.getText()).toBe(inNode.ok ? "" : `${inNode.line}:${inNode.column}`);

    await (await browser.$(".note-surface .cm-content")).click();
    await focusAppWindow();
    await keys("ctrl+End", "Up", "End", "BackSpace");
    await xdotool("type", "null}");
    await browser.waitUntil(async () => (await editorText(browser)).includes('"bad":null}'), {
      timeout: 5_000,
    });
    await format.click();
    const formatted = '{\n  "big": 12345678901234567890,\n  "f": 1.0,\n  "bad": null\n}\n';
    await until("the formatted file on disk", 5_000, () =>
      readFileSync(file, "utf8") === formatted ? true : undefined,
    );
    await app.screenshot("editor-data-file");
  });
});
