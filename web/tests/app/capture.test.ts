// Quick capture in the real application: the capture window opened from the menu, a note saved
// with Ctrl+Enter into the selected folder and opened in the main window, the draft across
// closing, and a capture typed right after the window opened.

import { randomUUID } from "node:crypto";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  realpathSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import {
  kUserWaitMs,
  startApp,
  until,
  whenUsable,
  xdotool,
  type Browser,
  type RunningApp,
  waitFor,
  whenPresent,
} from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

interface Folder {
  path: string;
  rootId: string;
}

function notesFolder(): Folder {
  const path = realpathSync(mkdtempSync(join(tmpdir(), "orvane-capture-")));
  writeFileSync(join(path, "Old.md"), "# Old\n");
  const rootId = randomUUID();
  mkdirSync(join(path, ".orvane4"));
  writeFileSync(
    join(path, ".orvane4/root.json"),
    JSON.stringify({ rootId, createdAt: Date.now() }),
  );
  return { path, rootId };
}

async function startWith(folder: Folder): Promise<RunningApp> {
  const running = await startApp();
  const { browser } = running;
  const roots = JSON.stringify([
    { id: folder.rootId, path: folder.path, name: "Notes", sync: false, state: "local" },
  ]);
  await browser.execute((text) => localStorage.setItem("orvane4:roots", text), roots);
  await browser.refresh();
  await waitFor(
    "the notes in the list",
    async () => (await browser.$$("nav[aria-label='Notes'] [data-doc-id]").length) > 0,
  );
  return running;
}

/** Ctrl+Alt+N ("Quick Capture…") to the main window through X; answers the capture window's handle. */
async function openCapture(running: RunningApp, main: string): Promise<string> {
  const { browser } = running;
  const window = await until("the main window", kUserWaitMs, async () =>
    (await xdotool("search", "--onlyvisible", "--pid", String(running.appPid)).catch(() => ""))
      .split("\n")
      .filter(Boolean)
      .pop(),
  );
  await xdotool("windowactivate", "--sync", window).catch(() =>
    xdotool("windowfocus", "--sync", window),
  );
  await xdotool("key", "--clearmodifiers", "ctrl+alt+n");
  const handle = await until("the capture window's handle", kUserWaitMs, async () =>
    (await browser.getWindowHandles()).find((h) => h !== main),
  );
  await browser.switchToWindow(handle);
  // A person types once the area takes keys; before the page has read the draft it takes none.
  await whenUsable(browser, "the capture text area", "textarea[aria-label='Write a note']");
  return handle;
}

const handles = (browser: Browser) => browser.getWindowHandles();

/** Keys that may end the capture window at their press: the release then has no window to go to. */
const pressClosing = (browser: Browser, keys: string[]) =>
  browser.keys(keys).catch(() => undefined);

describe("quick capture in the real application", () => {
  it("saves into the folder, opens the note in main, closes, and keeps a draft across closing", async () => {
    const folder = notesFolder();
    app = await startWith(folder);
    const { browser } = app;
    const main = await browser.getWindowHandle();

    await openCapture(app, main);
    const area = await browser.$("textarea[aria-label='Write a note']");
    await area.addValue("Groceries");
    await browser.keys(["Enter"]);
    await area.addValue("milk and bread");
    expect(
      await (await browser.$("main[aria-label='Quick capture'] [role='status']")).getText(),
    ).toBe("Draft stays on this device");
    await app.screenshot("capture-typed");
    await pressClosing(browser, ["Control", "Enter"]);
    await until("the capture window to close", kUserWaitMs, async () =>
      (await handles(browser)).length === 1 ? true : undefined,
    );
    await browser.switchToWindow(main);

    expect(readdirSync(folder.path).sort()).toEqual([".orvane4", "Groceries.md", "Old.md"]);
    expect(readFileSync(join(folder.path, "Groceries.md"), "utf8")).toBe(
      "Groceries\nmilk and bread",
    );
    const id = `fr:${folder.rootId}/Groceries.md`;
    await whenPresent(
      browser,
      `.note-pane[data-open-id="${id}"]`,
      `.note-pane[data-open-id="${id}"]`,
    );
    await app.screenshot("capture-opened-in-main");

    // A draft outlives its window.
    await openCapture(app, main);
    await (await browser.$("textarea[aria-label='Write a note']")).addValue("half a thought");
    await pressClosing(browser, ["Escape"]);
    await until("the capture window to close", kUserWaitMs, async () =>
      (await handles(browser)).length === 1 ? true : undefined,
    );
    await browser.switchToWindow(main);
    await openCapture(app, main);
    await waitFor(
      "the draft back in the capture area",
      async () =>
        (await (await browser.$("textarea[aria-label='Write a note']")).getValue()) ===
        "half a thought",
    );
    await app.screenshot("capture-draft-back");

    // The window's own close (what its close control sends) passes through the page's hook,
    // which keeps the draft and ends the window.
    await (await browser.$("textarea[aria-label='Write a note']")).addValue(", finished");
    await browser
      .execute(
        () =>
          void (
            window as unknown as { __ORVANE__: { invoke(c: string, a: unknown): Promise<unknown> } }
          ).__ORVANE__.invoke("plugin:window|close", {}),
      )
      .catch(() => undefined);
    await until("the capture window to close", kUserWaitMs, async () =>
      (await handles(browser)).length === 1 ? true : undefined,
    );
    await browser.switchToWindow(main);
    expect(await browser.execute(() => localStorage.getItem("orvane4:tray-capture-draft"))).toBe(
      "half a thought, finished",
    );
  });

  it("lands a capture typed right after the window opened in the folder", async () => {
    const folder = notesFolder();
    app = await startWith(folder);
    const { browser } = app;
    const main = await browser.getWindowHandle();
    await openCapture(app, main);
    // At once: the hidden shell may still be loading its roots; the page asks again until it is.
    await (await browser.$("textarea[aria-label='Write a note']")).addValue("Right away");
    await pressClosing(browser, ["Control", "Enter"]);
    await until("the capture window to close", kUserWaitMs, async () =>
      (await handles(browser)).length === 1 ? true : undefined,
    );
    expect(existsSync(join(folder.path, "Right away.md"))).toBe(true);
    expect(readdirSync(folder.path).sort()).toEqual([".orvane4", "Old.md", "Right away.md"]);
    await browser.switchToWindow(main);
    const notes = await browser.execute(() => localStorage.getItem("orvane4:docs"));
    expect(notes === null || !notes.includes("Right away")).toBe(true);
  });
});
