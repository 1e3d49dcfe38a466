// The note tabs and the open note against a folder changed from a shell: renames reach every tab
// of every window, a removed file is worded for a local folder, a failed save asks before another
// note opens, and the list never shows a title the page has moved on from.

import { randomUUID } from "node:crypto";
import {
  mkdirSync,
  mkdtempSync,
  readFileSync,
  realpathSync,
  renameSync,
  rmSync,
  utimesSync,
  writeFileSync,
  existsSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import {
  startApp,
  until,
  xdotool,
  type Browser,
  type RunningApp,
  clickWhenUsable,
  waitFor,
  whenGone,
  whenPresent,
  whenShown,
} from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

interface Folder {
  path: string;
  rootId: string;
  id(relativePath: string): string;
}

/** A folder with its identity file, the notes oldest first a minute apart. */
function notesFolder(files: Record<string, string>): Folder {
  const path = realpathSync(mkdtempSync(join(tmpdir(), "orvane-tabs-")));
  let age = 0;
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(join(path, name, ".."), { recursive: true });
    writeFileSync(join(path, name), text);
    const at = new Date(Date.now() - 3_600_000 + 60_000 * age++);
    utimesSync(join(path, name), at, at);
  }
  const rootId = randomUUID();
  mkdirSync(join(path, ".orvane4"));
  writeFileSync(
    join(path, ".orvane4/root.json"),
    JSON.stringify({ rootId, createdAt: Date.now() }),
  );
  return { path, rootId, id: (relativePath) => `fr:${rootId}/${relativePath}` };
}

/** How long a condition a person would see may take on a busy machine. */
const kWaitMs = 30_000;

const started = (browser: Browser) =>
  waitFor(
    "the shell's start",
    async () =>
      (await browser.execute(() =>
        document.querySelector("main.app-shell")?.getAttribute("data-start"),
      )) === "normal",
  );

/** A fresh start with the folder as its one root, in the Markdown source view. */
async function startWith(folder: Folder): Promise<RunningApp> {
  const running = await startApp();
  const { browser } = running;
  const roots = JSON.stringify([
    { id: folder.rootId, path: folder.path, name: "Notes", sync: false, state: "local" },
  ]);
  await browser.execute((text) => localStorage.setItem("orvane4:roots", text), roots);
  await browser.execute(() => localStorage.setItem("orvane4:source-view", "1"));
  await browser.refresh();
  await started(browser);
  return running;
}

const rowOf = (id: string) => `nav[aria-label='Notes'] [data-doc-id="${id}"]`;
const openId = (browser: Browser) =>
  browser.execute(() => document.querySelector(".note-pane")?.getAttribute("data-open-id") ?? null);
const tabs = (browser: Browser) =>
  browser.execute(() =>
    Array.from(document.querySelectorAll("[role=tablist][aria-label='Open notes'] [role=tab]")).map(
      (tab) => ({
        id: tab.getAttribute("data-tab-id"),
        title: tab.querySelector(".tab-title")?.textContent ?? "",
        active: tab.getAttribute("aria-selected") === "true",
      }),
    ),
  );
/** Each tab as "<id> <title>", with " active" on the active one. */
const tabLines = async (browser: Browser) =>
  (await tabs(browser)).map((tab) => `${tab.id} ${tab.title}${tab.active ? " active" : ""}`);
const editorText = (browser: Browser) =>
  browser.execute(() =>
    Array.from(document.querySelectorAll(".note-pane .note-surface .cm-line"))
      .map((line) => line.textContent)
      .join("\n"),
  );
/** The message the window shows about the open note (its pane's line, or the status line). */
const message = (browser: Browser) =>
  browser.execute(
    () =>
      document.querySelector(".note-pane .note-status, .status-line")?.textContent?.trim() ?? "",
  );

/** Clicks a note of the list as a person does; with `newTab` as a Ctrl-click. */
async function clickNote(browser: Browser, id: string, newTab = false) {
  await waitFor(`the note ${id} in the list`, async () =>
    (await browser.$(rowOf(id))).isExisting(),
  );
  await browser.execute(
    (selector, ctrl) => {
      const row = document.querySelector(selector) as HTMLElement;
      row.dispatchEvent(
        new MouseEvent("click", { bubbles: true, cancelable: true, ctrlKey: ctrl }),
      );
    },
    rowOf(id),
    newTab,
  );
}

/** Presses and releases on a tab's title, as a mouse does. */
async function clickTab(browser: Browser, id: string) {
  const title = await browser.$(`[role=tab][data-tab-id="${id}"] .tab-title`);
  await whenShown(browser, `[role=tab][data-tab-id="${id}"] .tab-title`, () => title);
  await browser
    .action("pointer", { parameters: { pointerType: "mouse" } })
    .move({ origin: title })
    .down()
    .up()
    .perform();
}

async function opened(browser: Browser, id: string) {
  await waitFor(`the note ${id} open`, async () => (await openId(browser)) === id);
}

const visibleWindows = async (running: RunningApp) =>
  (await xdotool("search", "--onlyvisible", "--pid", String(running.appPid)).catch(() => ""))
    .split("\n")
    .filter(Boolean);

async function focus(window: string) {
  await xdotool("windowactivate", "--sync", window).catch(() =>
    xdotool("windowfocus", "--sync", window),
  );
}

/** Keys through X to the app's focused window, as a person presses them. */
async function press(running: RunningApp, ...keys: string[]) {
  await focus((await visibleWindows(running)).pop()!);
  for (const key of keys) await xdotool("key", "--clearmodifiers", key);
}

/** The app's yes/no question that opened after `before`, focused. */
async function question(running: RunningApp, before: string[]): Promise<string> {
  const window = await until("the question", kWaitMs, async () =>
    (await visibleWindows(running)).find((id) => !before.includes(id)),
  );
  await focus(window);
  return window;
}

async function closed(running: RunningApp, window: string) {
  await until("the question to close", kWaitMs, async () =>
    !(await visibleWindows(running)).includes(window) ? true : undefined,
  );
}

async function shot(running: RunningApp, name: string) {
  await running.browser.executeAsync((done: () => void) =>
    requestAnimationFrame(() => requestAnimationFrame(() => done())),
  );
  await running.screenshot(name);
}

const fileText = (folder: Folder, name: string) =>
  existsSync(join(folder.path, name)) ? readFileSync(join(folder.path, name), "utf8") : undefined;

describe("tabs and the open note against outside changes", () => {
  it("a rename in a shell moves every tab holding the note, active or not, in every window, and the stored list", async () => {
    const folder = notesFolder({ "a.md": "A\n", "b.md": "B\n", "sub/c.md": "C text\n" });
    app = await startWith(folder);
    const { browser } = app;
    await clickNote(browser, folder.id("a.md"));
    await opened(browser, folder.id("a.md"));
    await clickNote(browser, folder.id("b.md"), true);
    await opened(browser, folder.id("b.md"));
    await clickNote(browser, folder.id("sub/c.md"), true);
    await opened(browser, folder.id("sub/c.md"));
    await clickTab(browser, folder.id("a.md"));
    await opened(browser, folder.id("a.md"));

    // A second window with c in an inactive tab too.
    const main = await browser.getWindowHandle();
    await press(app, "ctrl+shift+n");
    const second = await until("the second window", kWaitMs, async () =>
      (await browser.getWindowHandles()).find((handle) => handle !== main),
    );
    await browser.switchToWindow(second);
    await started(browser);
    await clickNote(browser, folder.id("sub/c.md"));
    await opened(browser, folder.id("sub/c.md"));
    await clickNote(browser, folder.id("a.md"), true);
    await opened(browser, folder.id("a.md"));
    expect(await tabLines(browser)).toEqual([
      `${folder.id("sub/c.md")} c`,
      `${folder.id("a.md")} a active`,
    ]);
    await browser.switchToWindow(main);

    renameSync(join(folder.path, "sub/c.md"), join(folder.path, "sub/c2.md"));
    const moved = [
      `${folder.id("a.md")} a active`,
      `${folder.id("b.md")} b`,
      `${folder.id("sub/c2.md")} c2`,
    ];
    await until("main's tab to move to c2", kWaitMs, async () =>
      JSON.stringify(await tabLines(browser)) === JSON.stringify(moved) ? true : undefined,
    ).catch(async (error) => {
      throw new Error(`${String(error)}; tabs ${JSON.stringify(await tabLines(browser))}`);
    });
    const stored = JSON.parse(
      (await browser.execute(() => localStorage.getItem("orvane4:tabs:roots"))) ?? "null",
    );
    expect(stored).toEqual({
      tabs: [folder.id("a.md"), folder.id("b.md"), folder.id("sub/c2.md")],
      active: folder.id("a.md"),
    });
    await shot(app, "tabs-renamed-in-shell");

    // The moved tab opens the note under its new name.
    await clickTab(browser, folder.id("sub/c2.md"));
    await opened(browser, folder.id("sub/c2.md"));
    await waitFor("C's text in the editor", async () => (await editorText(browser)) === "C text\n");
    expect(await message(browser)).toBe("");

    await browser.switchToWindow(second);
    const movedThere = [`${folder.id("sub/c2.md")} c2`, `${folder.id("a.md")} a active`];
    await until("the second window's tab to move to c2", kWaitMs, async () =>
      JSON.stringify(await tabLines(browser)) === JSON.stringify(movedThere) ? true : undefined,
    ).catch(async (error) => {
      throw new Error(`${String(error)}; tabs ${JSON.stringify(await tabLines(browser))}`);
    });
    await shot(app, "tabs-renamed-second-window");
    await browser.switchToWindow(main);
  });

  it("a tab whose file was removed in a shell says so in the words of a local folder", async () => {
    const folder = notesFolder({ "a.md": "A\n", "b.md": "B\n" });
    app = await startWith(folder);
    const { browser } = app;
    await clickNote(browser, folder.id("a.md"));
    await opened(browser, folder.id("a.md"));
    await clickNote(browser, folder.id("b.md"), true);
    await opened(browser, folder.id("b.md"));
    rmSync(join(folder.path, "a.md"));
    await whenGone(browser, 'rowOf(folder.id("a.md"))', rowOf(folder.id("a.md")));
    await clickTab(browser, folder.id("a.md"));
    await waitFor("a message in the status line", async () => (await message(browser)) !== "");
    expect(await message(browser)).toBe(
      "That note isn't in its folder any more — it may have been moved or deleted.",
    );
    expect(await openId(browser)).toBe(folder.id("b.md"));
    await shot(app, "tabs-removed-in-shell");
  });

  it("with the open note's save failing, another note asks first: No keeps the text, Yes leaves it", async () => {
    const folder = notesFolder({ "Other.md": "Other\n", "Plan.md": "Plan\n" });
    app = await startWith(folder);
    const { browser } = app;
    await clickNote(browser, folder.id("Plan.md"));
    await opened(browser, folder.id("Plan.md"));
    // A directory where the save's temporary file goes: every write fails.
    mkdirSync(join(folder.path, "Plan.md.ntmp"));
    await clickWhenUsable(
      browser,
      ".note-pane .note-surface .cm-content",
      ".note-pane .note-surface .cm-content",
    );
    await press(app, "ctrl+End");
    await xdotool("type", "--delay", "20", " kept");
    await waitFor("the save failure in the status line", async () =>
      (await message(browser)).startsWith("Couldn't save"),
    );

    let before = await visibleWindows(app);
    await clickNote(browser, folder.id("Other.md"));
    let asked = await question(app, before);
    await app.screenshot("tabs-leave-question");
    // Escape answers No.
    await xdotool("key", "Escape");
    await closed(app, asked);
    expect(await openId(browser)).toBe(folder.id("Plan.md"));
    expect(await editorText(browser)).toBe("Plan\n kept");

    before = await visibleWindows(app);
    await clickNote(browser, folder.id("Other.md"));
    asked = await question(app, before);
    await xdotool("key", "--clearmodifiers", "alt+y");
    await closed(app, asked);
    await opened(browser, folder.id("Other.md"));
    await waitFor(
      "the other note's text in the editor",
      async () => (await editorText(browser)) === "Other\n",
    );
    expect(fileText(folder, "Plan.md")).toBe("Plan\n");
    await shot(app, "tabs-left-anyway");
  });

  it("typing a title into an Untitled note never shows Untitled again before the file is renamed", async () => {
    const folder = notesFolder({ "Plan.md": "Plan\n", "Untitled.md": "" });
    app = await startWith(folder);
    const { browser } = app;
    await clickNote(browser, folder.id("Untitled.md"));
    await opened(browser, folder.id("Untitled.md"));
    // Every title the list's row shows, in order, from here on.
    await browser.execute(
      (untitled, zebra) => {
        const seen: string[] = [];
        (window as unknown as { __titles: string[] }).__titles = seen;
        const look = () => {
          const row = document.querySelector(
            `nav[aria-label='Notes'] [data-doc-id="${untitled}"], nav[aria-label='Notes'] [data-doc-id="${zebra}"]`,
          );
          const title = row?.textContent ?? null;
          if (title !== null && title !== seen[seen.length - 1]) seen.push(title);
        };
        look();
        new MutationObserver(look).observe(document.body, {
          subtree: true,
          childList: true,
          characterData: true,
        });
      },
      folder.id("Untitled.md"),
      folder.id("Zebra.md"),
    );
    await clickWhenUsable(
      browser,
      ".note-pane .note-surface .cm-content",
      ".note-pane .note-surface .cm-content",
    );
    await press(app);
    await xdotool("type", "--delay", "20", "Zebra");
    await whenPresent(browser, 'rowOf(folder.id("Zebra.md"))', rowOf(folder.id("Zebra.md")));
    expect(fileText(folder, "Zebra.md")).toBe("Zebra");
    const titles = await browser.execute(
      () => (window as unknown as { __titles: string[] }).__titles,
    );
    expect(titles[0]).toBe("Untitled");
    expect(titles.slice(titles.indexOf("Zebra"))).toEqual(["Zebra"]);
    await shot(app, "tabs-title-followed");
  });
});
