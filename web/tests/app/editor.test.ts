import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { formatDataFile } from "../../src/editor/data-format";
import { connectFromSheet } from "./connect-sheet";
import {
  clickWhenUsable,
  startApp,
  waitFor,
  whenGone,
  whenPresent,
  xdotool,
  type Browser,
  type RunningApp,
} from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

async function addFolder(running: RunningApp, path: string) {
  await clickWhenUsable(
    running.browser,
    "the roots' add menu",
    "nav[aria-label='Note roots'] button[aria-haspopup='menu']",
  );
  await clickWhenUsable(
    running.browser,
    "the menu item Add folder…",
    "//*[@role='menuitem' and normalize-space()='Add folder…']",
  );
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
  await waitFor(
    "the shell's start in source view",
    async () =>
      ((await browser.execute(() =>
        document.querySelector("main.app-shell")?.getAttribute("data-start"),
      )) ?? "starting") !== "starting",
  );
}

/**
 * Where the editor's selection stands: its text, and whether the caret is at the note's end.
 * Keys are checked by what they did, so none is sent before the one before it has acted.
 */
const selection = (browser: Browser) =>
  browser.execute(() => {
    const content = document.querySelector(".note-surface .cm-content");
    const chosen = window.getSelection();
    if (!content || !chosen || chosen.rangeCount === 0) return { text: "", atEnd: false };
    const before = document.createRange();
    before.selectNodeContents(content);
    const range = chosen.getRangeAt(0);
    before.setEnd(range.endContainer, range.endOffset);
    return {
      text: chosen.toString(),
      atEnd: chosen.isCollapsed && before.toString().length === (content.textContent ?? "").length,
    };
  });

const focusedValue = (browser: Browser) =>
  browser.execute(() => (document.activeElement as HTMLInputElement | null)?.value ?? null);

/** Keys as a person presses them, through X to the focused window, so the native menu sees them first. */
async function keys(...combos: string[]) {
  for (const combo of combos) await xdotool("key", "--clearmodifiers", combo);
}

async function focusAppWindow() {
  const window = await waitFor("the main window", async () => {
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
    await whenPresent(browser, "the roots list", "nav[aria-label='Note roots']");
    await addFolder(app, folder);
    await clickWhenUsable(
      browser,
      "the note Plan in the list",
      `nav[aria-label='Notes'] [data-doc-id$="/Plan.md"]`,
    );
    await waitFor("the note's text in the editor", async () =>
      (await editorText(browser)).includes("first line"),
    );

    // Typing reaches the file without a save command (how soon is the editor benchmark's).
    await clickWhenUsable(browser, "the editor", ".note-surface .cm-content");
    await focusAppWindow();
    await keys("ctrl+End");
    await waitFor("the caret at the note's end", async () => (await selection(browser)).atEnd);
    await xdotool("type", "--delay", "20", "typed words");
    await waitFor("the typed text on disk", () =>
      readFileSync(file, "utf8").includes("typed words"),
    );
    expect(readFileSync(file, "utf8")).toBe("# Plan\n\nfirst line\ntyped words");

    // Ctrl+B and Ctrl+Shift+2 are the menu's: each acts once (twice would undo itself).
    await keys("ctrl+shift+Left");
    await waitFor(
      "the last word selected",
      async () => (await selection(browser)).text === "words",
    );
    await keys("ctrl+b");
    await waitFor("the word in bold", async () =>
      (await editorText(browser)).includes("**words**"),
    );
    await keys("ctrl+shift+2");
    await waitFor("the line as a heading", async () =>
      (await editorText(browser)).endsWith("\n## typed **words**"),
    );
    expect(await editorText(browser)).toBe("# Plan\n\nfirst line\n## typed **words**");

    // Insert Table from its menu key: two columns, three rows.
    await keys("ctrl+End");
    await waitFor("the caret at the note's end", async () => (await selection(browser)).atEnd);
    await keys("ctrl+alt+t");
    const dialog = "[role='dialog'][aria-labelledby='insert-table-title']";
    await whenPresent(browser, "the Insert Table dialog", dialog);
    const field = (browser: Browser) =>
      browser.execute(() => {
        const focused = document.activeElement as HTMLInputElement | null;
        return focused?.closest("[role='dialog']") ? focused : null;
      });
    const firstField = await waitFor("a field of the dialog to have the focus", () =>
      field(browser),
    );
    await xdotool("type", "2");
    await waitFor("the columns field to read 2", async () => (await focusedValue(browser)) === "2");
    await keys("Tab");
    await waitFor("the focus on the next field", async () => {
      const next = await field(browser);
      return next !== null && JSON.stringify(next) !== JSON.stringify(firstField);
    });
    await xdotool("type", "3");
    await waitFor("the rows field to read 3", async () => (await focusedValue(browser)) === "3");
    await keys("Return");
    await whenGone(browser, "the Insert Table dialog", dialog);
    await waitFor("the table in the note", async () =>
      (await editorText(browser)).includes("| Col 1 | Col 2 |"),
    );
    expect(await editorText(browser)).toBe(
      "# Plan\n\nfirst line\n## typed **words**\n\n| Col 1 | Col 2 |\n| --- | --- |\n|    |    |\n|    |    |\n",
    );

    // Find through the menu's Ctrl+F: the bar takes the query, Escape gives the editor back.
    await keys("ctrl+f");
    const find = "input[aria-label='Find in note']";
    await whenPresent(browser, "the find bar", find);
    await waitFor("the find bar to have the focus", () =>
      browser.execute(() => document.activeElement?.getAttribute("aria-label") === "Find in note"),
    );
    await xdotool("type", "col");
    await waitFor(
      "two matches of the query",
      async () => (await browser.$$(".cm-searchMatch").length) >= 2,
    );
    await app.screenshot("editor-find");
    await keys("Escape");
    await whenGone(browser, "the find bar", find);

    // Plain paste: copy the heading line's text, paste it at the end with Ctrl+Shift+V.
    await keys("ctrl+Home", "shift+End");
    await waitFor(
      "the heading line selected",
      async () => (await selection(browser)).text === "# Plan",
    );
    await keys("ctrl+c", "ctrl+End");
    await waitFor("the caret at the note's end", async () => (await selection(browser)).atEnd);
    await keys("ctrl+shift+v");
    await waitFor("the pasted heading at the end", async () =>
      (await editorText(browser)).endsWith("\n# Plan"),
    );
    await app.screenshot("editor-note");

    // Closing the window as soon as a key has reached the note, before the typing pause that
    // saves, still leaves that key's text on disk.
    await xdotool("type", "Z");
    await waitFor("the key in the note", async () =>
      (await editorText(browser)).endsWith("# PlanZ"),
    );
    void browser
      .execute(
        () =>
          void (
            window as unknown as { __ORVANE__: { invoke(c: string, a: object): Promise<unknown> } }
          ).__ORVANE__.invoke("plugin:window|close", {}),
      )
      .catch(() => undefined);
    await waitFor("the window's close after its save", () =>
      readFileSync(file, "utf8").endsWith("# PlanZ"),
    );
    expect(readFileSync(file, "utf8")).toBe(
      "# Plan\n\nfirst line\n## typed **words**\n\n| Col 1 | Col 2 |\n| --- | --- |\n|    |    |\n|    |    |\n# PlanZ",
    );
  });

  it("gives the editor's background parse idle deadlines, so it yields to keys within 50 ms", async () => {
    // Without `requestIdleCallback` the editor parses in slices of up to 100 ms; with it each
    // slice ends before the deadline the engine hands the callback.
    app = await startApp();
    const { browser } = app;
    await whenPresent(browser, "the roots list", "nav[aria-label='Note roots']");
    const deadline = await browser.executeAsync((done: (answer: unknown) => void) => {
      if (typeof window.requestIdleCallback !== "function") {
        done("no requestIdleCallback");
        return;
      }
      window.requestIdleCallback((idle) => done(idle.timeRemaining()), { timeout: 5_000 });
    });
    expect(deadline, String(deadline)).toBeTypeOf("number");
    expect(deadline as number).toBeLessThanOrEqual(50);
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
    await whenPresent(browser, "the roots list", "nav[aria-label='Note roots']");
    await addFolder(app, folder);
    await clickWhenUsable(
      browser,
      "the file data.json in the list",
      `nav[aria-label='Notes'] [data-doc-id$="/data.json"]`,
    );
    const format = "//div[@class='file-action']/button[normalize-space()='Format']";
    await clickWhenUsable(browser, "the Format button", format);
    const toast = await whenPresent(browser, "the format error", "div.toast[role='status']");
    expect(await toast.getText()).toBe(inNode.ok ? "" : `${inNode.line}:${inNode.column}`);

    await clickWhenUsable(browser, "the editor", ".note-surface .cm-content");
    await focusAppWindow();
    await keys("ctrl+End");
    await waitFor("the caret at the file's end", async () => (await selection(browser)).atEnd);
    await keys("Up", "End", "BackSpace");
    await xdotool("type", "null}");
    await waitFor("the mended line in the editor", async () =>
      (await editorText(browser)).includes('"bad":null}'),
    );
    await clickWhenUsable(browser, "the Format button", format);
    const formatted = '{\n  "big": 12345678901234567890,\n  "f": 1.0,\n  "bad": null\n}\n';
    await waitFor("the formatted file on disk", () => readFileSync(file, "utf8") === formatted);
    await app.screenshot("editor-data-file");
  });
});
