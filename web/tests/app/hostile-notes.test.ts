// Notes made to hurt the editor, in the real application: brackets nested 200,000 deep and a
// paragraph of 40,000 links, a 50 MB note, typing that never pauses followed by a crash, and a
// file that is not UTF-8. The window must keep answering: the page measures its own longest
// blocked stretch (a timer that should fire every 10 ms) while a note opens and while keys come,
// and prints the figures; what is asserted is that the keys land and the text stays whole. How
// long a stall may be is the benchmark's business (bench/live_preview_bench), not a test's: a
// busy machine stretches every stall.

import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { kLargeNoteTexts } from "../../src/editor/large-note";
import { kWrapMaxLineChars } from "../../src/editor/long-lines";
import { connectFromSheet } from "./connect-sheet";
import {
  startApp,
  until,
  xdotool,
  type Browser,
  type RunningApp,
  clickWhenUsable,
  waitFor,
  whenPresent,
  kUserWaitMs,
} from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

async function addFolder(running: RunningApp, path: string) {
  await clickWhenUsable(
    running.browser,
    "nav[aria-label='Note roots'] button[aria-haspopup='menu']",
    "nav[aria-label='Note roots'] button[aria-haspopup='menu']",
  );
  await clickWhenUsable(
    running.browser,
    "//*[@role='menuitem' and normalize-space()='Add folder…']",
    "//*[@role='menuitem' and normalize-space()='Add folder…']",
  );
  await running.chooseFolder(path);
  await connectFromSheet(running);
}

async function focusAppWindow() {
  const window = await until("the main window", kUserWaitMs, async () => {
    const found = await xdotool("search", "--onlyvisible", "--name", "^Orvane$").catch(() => "");
    return found.split("\n").filter(Boolean).pop();
  });
  await xdotool("windowactivate", "--sync", window).catch(() =>
    xdotool("windowfocus", "--sync", window),
  );
}

/** What an unwrapped line draws at most: 2,000 characters either side of a view of a few hundred. */
const kUnwrappedDrawnMaxChars = 5_000;

/** From now on, the most characters the note's editor ever holds drawn at once. */
const watchDrawn = (browser: Browser) =>
  browser.execute(() => {
    const page = window as unknown as { __drawn?: { most: number; observer: MutationObserver } };
    page.__drawn?.observer.disconnect();
    const drawn = {
      most: 0,
      observer: new MutationObserver(() => {
        const length =
          document.querySelector(".note-surface .cm-content")?.textContent?.length ?? 0;
        drawn.most = Math.max(drawn.most, length);
      }),
    };
    // The window, not the surface: the first note's surface is made as it opens.
    drawn.observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    page.__drawn = drawn;
  });
const readMostDrawn = (browser: Browser) =>
  browser.execute(() => (window as unknown as { __drawn: { most: number } }).__drawn.most);

/** Starts (or restarts) the page's measure of its longest blocked stretch. */
const startStall = (browser: Browser) =>
  browser.execute(() => {
    const page = window as unknown as { __stall?: { max: number; last: number; timer: number } };
    if (page.__stall) clearTimeout(page.__stall.timer);
    const stall = { max: 0, last: performance.now(), timer: 0 };
    const tick = () => {
      const now = performance.now();
      stall.max = Math.max(stall.max, now - stall.last);
      stall.last = now;
      stall.timer = window.setTimeout(tick, 10);
    };
    stall.timer = window.setTimeout(tick, 10);
    page.__stall = stall;
  });

/** The longest stretch so far, the one still running included. */
const readStall = (browser: Browser) =>
  browser.execute(() => {
    const stall = (window as unknown as { __stall: { max: number; last: number } }).__stall;
    return Math.round(Math.max(stall.max, performance.now() - stall.last));
  });

/**
 * Notes the longest text the page parses as JSON from now on: a note's text that came in a JSON
 * answer is turned into a string and parsed again, each one long task at 50 MB.
 */
const watchJsonAnswers = (browser: Browser) =>
  browser.execute(() => {
    const page = window as unknown as { __largestJson: number };
    const parse = JSON.parse.bind(JSON);
    page.__largestJson = 0;
    JSON.parse = (text: string, reviver?: Parameters<typeof JSON.parse>[1]) => {
      page.__largestJson = Math.max(page.__largestJson, String(text).length);
      return parse(text, reviver);
    };
  });
const largestJsonAnswer = (browser: Browser) =>
  browser.execute(() => (window as unknown as { __largestJson: number }).__largestJson);

const openNote = async (browser: Browser, name: string) => {
  const entry = `nav[aria-label='Notes'] [data-doc-id$="/${name}"]`;
  await whenPresent(browser, `the row of ${name}`, entry);
  await clickWhenUsable(browser, `the row of ${name}`, entry);
};

/** Waits for the editor to show the note's first characters. */
const shows = (browser: Browser, start: string) =>
  waitFor(
    `the editor never showed ${JSON.stringify(start)}`,
    async () =>
      (
        (await browser.execute(
          () =>
            document.querySelector(".note-surface .cm-content")?.textContent?.slice(0, 200) ?? "",
        )) as string
      ).startsWith(start),
    120_000,
  );

/** How far the note is scrolled: its editor's scroller or whatever holds it. */
const scrolled = (browser: Browser) =>
  browser.execute(() => {
    let most = 0;
    for (
      let node: Element | null = document.querySelector(".note-surface .cm-scroller");
      node;
      node = node.parentElement
    )
      most = Math.max(most, node.scrollTop);
    return most;
  });

describe("hostile notes in the real application", () => {
  it("opens and types into nested brackets and a paragraph of links without freezing", async () => {
    const folder = mkdtempSync(join(tmpdir(), "orvane-hostile-"));
    // Each with what live preview shows first: links without their brackets and targets.
    const notes: Record<string, { text: string; shown: string }> = {
      "brackets.md": {
        text: "[".repeat(200_000) + "x" + "]".repeat(200_000),
        shown: "[".repeat(20),
      },
      "links.md": { text: "[a](b) ".repeat(40_000), shown: "a a a a" },
    };
    for (const [name, { text }] of Object.entries(notes)) writeFileSync(join(folder, name), text);
    app = await startApp();
    const { browser } = app;
    await whenPresent(browser, "nav[aria-label='Note roots']", "nav[aria-label='Note roots']");
    await addFolder(app, folder);
    const figures: string[] = [];
    for (const [name, { text, shown }] of Object.entries(notes)) {
      await watchDrawn(browser);
      await startStall(browser);
      const began = Date.now();
      await openNote(browser, name);
      await shows(browser, shown);
      const opened = Date.now() - began;
      const openStall = await readStall(browser);
      // Not even its first frame draws the line wide: unwrapped, the editor draws 2,000
      // characters either side of the view (loaded into a wrapping editor, 10,000).
      const mostDrawn = await readMostDrawn(browser);
      expect(mostDrawn).toBeLessThan(kUnwrappedDrawnMaxChars);
      // A line this long is drawn unwrapped and only around the view, so what the browser lays
      // out again on each key is bounded, however long the line.
      // (The editor settles what it draws of a long line once it has measured the view.)
      const drawn = () =>
        browser.execute(() => {
          const content = document.querySelector(".note-surface .cm-content")!;
          return {
            wraps: content.classList.contains("cm-lineWrapping"),
            chars: content.textContent?.length ?? 0,
          };
        });
      await browser
        .waitUntil(async () => (await drawn()).chars < kWrapMaxLineChars, { timeout: 30_000 })
        .catch(() => undefined);
      const settled = await drawn();
      expect(settled.wraps).toBe(false);
      expect(settled.chars).toBeLessThan(kWrapMaxLineChars);
      // Keys at the start of the note: the paragraph they land in is the whole note.
      await clickWhenUsable(browser, ".note-surface .cm-content", ".note-surface .cm-content");
      await focusAppWindow();
      await xdotool("key", "--clearmodifiers", "ctrl+Home");
      await startStall(browser);
      const typedAt = Date.now();
      await xdotool("type", "--delay", "60", "typed ");
      const file = join(folder, name);
      await until(`the typed keys in ${name} on disk`, 60_000, () =>
        readFileSync(file, "utf8").startsWith("typed ") ? true : undefined,
      );
      const saved = Date.now() - typedAt;
      const typeStall = await readStall(browser);
      expect(readFileSync(file, "utf8")).toBe("typed " + text);
      figures.push(
        `| ${name} | open ${opened} ms, longest stall ${openStall} ms, at most ${mostDrawn} characters drawn | 6 keys saved after ${saved} ms, longest stall ${typeStall} ms |`,
      );
      await app.screenshot(`hostile-${name.replace(".md", "")}`);
    }
    console.log(["| note | opening | typing |", "|---|---|---|", ...figures].join("\n"));
  }, 600_000);

  it("opens a 50 MB note read-only with a notice, answers keys, and leaves its file as it is", async () => {
    const folder = mkdtempSync(join(tmpdir(), "orvane-large-"));
    const paragraph =
      "# Section\n\nSome *text* with a [link](https://example.com) and `code`, repeated to make a large note.\n\n";
    const last = "The last line of the large note.";
    const text = paragraph.repeat(Math.ceil(50_000_000 / paragraph.length)) + last;
    const file = join(folder, "large.md");
    writeFileSync(file, text);
    app = await startApp();
    const { browser } = app;
    await whenPresent(browser, "nav[aria-label='Note roots']", "nav[aria-label='Note roots']");
    await addFolder(app, folder);
    await watchJsonAnswers(browser);
    await startStall(browser);
    const began = Date.now();
    await openNote(browser, "large.md");
    await shows(browser, "# Section");
    const opened = Date.now() - began;
    const openStall = await readStall(browser);
    console.log(`| 50 MB note | open ${opened} ms, longest stall ${openStall} ms |`);
    // The text came as bytes, decoded a slice at a time: no JSON answer carried it.
    expect(await largestJsonAnswer(browser)).toBeLessThan(1_000_000);
    const notice = await browser.$(".note-surface p.note-notice[role='note']");
    await whenPresent(browser, ".note-surface p.note-notice[role='note']", () => notice);
    expect(await notice.getText()).toBe(kLargeNoteTexts["read-only"]);

    await clickWhenUsable(browser, ".note-surface .cm-content", ".note-surface .cm-content");
    await focusAppWindow();
    await startStall(browser);
    await xdotool("type", "--delay", "60", "abc");
    // The keys that move still work: to the end of the note and back to the top.
    // The text goes into the editor a piece at a time; once the last is in, the end is there.
    await browser.waitUntil(
      async () =>
        await browser.execute(
          () => document.querySelector(".note-surface:not([data-appending])") !== null,
        ),
      { timeout: 120_000, timeoutMsg: "the note's text never finished going in" },
    );
    await xdotool("key", "--clearmodifiers", "ctrl+End");
    await waitFor(
      "Ctrl+End did not move to the end",
      async () => (await scrolled(browser)) > 10_000,
      60_000,
    );
    await waitFor(
      "the note's last line is not at its end",
      async () =>
        (
          (await browser.execute(
            () => document.querySelector(".note-surface .cm-content")?.textContent ?? "",
          )) as string
        ).endsWith(last),
      60_000,
    );
    await xdotool("key", "--clearmodifiers", "ctrl+Home");
    // Back at the top, give or take the content's top padding.
    await waitFor(
      "Ctrl+Home did not move to the top",
      async () => (await scrolled(browser)) < 2_000,
      60_000,
    );
    const keyStall = await readStall(browser);
    await app.screenshot("hostile-large");
    console.log(`| 50 MB note | keys: longest stall ${keyStall} ms |`);
    await app.stop();
    app = undefined;
    const after = readFileSync(file, "utf8");
    if (after !== text) {
      let at = 0;
      while (at < after.length && after[at] === text[at]) at++;
      console.log(
        "DIFF",
        after.length,
        text.length,
        at,
        JSON.stringify(after.slice(Math.max(0, at - 20), at + 40)),
        JSON.stringify(text.slice(Math.max(0, at - 20), at + 40)),
      );
    }
    expect(after === text).toBe(true);
  }, 600_000);

  it("saves typing that never pauses: a crash after over 2 s of keys leaves them on disk", async () => {
    const folder = mkdtempSync(join(tmpdir(), "orvane-crash-"));
    const file = join(folder, "Typing.md");
    writeFileSync(file, "start\n");
    app = await startApp();
    const { browser } = app;
    await whenPresent(browser, "nav[aria-label='Note roots']", "nav[aria-label='Note roots']");
    await addFolder(app, folder);
    await openNote(browser, "Typing.md");
    await shows(browser, "start");
    await clickWhenUsable(browser, ".note-surface .cm-content", ".note-surface .cm-content");
    await focusAppWindow();
    await xdotool("key", "--clearmodifiers", "ctrl+End");
    // 80 letters, one every 60 ms: over 2 s, and never the 400 ms pause.
    const typed = "abcdefghij".repeat(8);
    const began = Date.now();
    await xdotool("type", "--delay", "60", typed);
    const typing = Date.now() - began;
    process.kill(app.appPid, "SIGKILL");
    const onDisk = readFileSync(file, "utf8");
    console.log(
      `typed ${typed.length} keys in ${typing} ms; on disk after the crash: ${onDisk.length - "start\n".length} of them`,
    );
    expect(typing).toBeGreaterThan(2_200);
    expect(onDisk.startsWith("start\n")).toBe(true);
    const kept = onDisk.slice("start\n".length);
    expect(typed.startsWith(kept)).toBe(true);
    expect(kept.length).toBeGreaterThan(0);
  }, 300_000);

  it("words a note that is not UTF-8 as what it is and leaves its bytes alone", async () => {
    const folder = mkdtempSync(join(tmpdir(), "orvane-latin1-"));
    const file = join(folder, "Latin-1.md");
    const bytes = Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x0a]);
    writeFileSync(file, bytes);
    app = await startApp();
    const { browser } = app;
    await whenPresent(browser, "nav[aria-label='Note roots']", "nav[aria-label='Note roots']");
    await addFolder(app, folder);
    const entry = await browser.$(`nav[aria-label='Notes'] [data-doc-id$="/Latin-1.md"]`);
    await whenPresent(browser, `nav[aria-label='Notes'] [data-doc-id$="/Latin-1.md"]`, () => entry);
    await clickWhenUsable(
      browser,
      `nav[aria-label='Notes'] [data-doc-id$="/Latin-1.md"]`,
      () => entry,
    );
    const status = await browser.$(".note-pane p.note-status[role='status']");
    await whenPresent(browser, ".note-pane p.note-status[role='status']", () => status);
    expect(await status.getText()).toBe(
      "Couldn't open that file — it isn't UTF-8 text. The file was left as it is.",
    );
    await app.screenshot("hostile-not-utf8");
    await app.stop();
    app = undefined;
    expect(readFileSync(file).equals(bytes)).toBe(true);
  });
});
