import { randomUUID } from "node:crypto";
import {
  mkdirSync,
  mkdtempSync,
  readFileSync,
  realpathSync,
  utimesSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import {
  startApp,
  xdotool,
  type Browser,
  type RunningApp,
  clickWhenUsable,
  waitFor,
  watchQuietly,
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

function notesFolder(files: Record<string, string>): Folder {
  const path = realpathSync(mkdtempSync(join(tmpdir(), "orvane-layout-")));
  let age = 0;
  for (const [name, text] of Object.entries(files)) {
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

const started = (browser: Browser) =>
  waitFor(
    "the shell's start",
    async () =>
      (await browser.execute(() =>
        document.querySelector("main.app-shell")?.getAttribute("data-start"),
      )) === "normal",
  );

async function startWith(folder: Folder, home?: string): Promise<RunningApp> {
  const running = await startApp(home ? { home } : {});
  const { browser } = running;
  if (!home) {
    const roots = JSON.stringify([
      { id: folder.rootId, path: folder.path, name: "Notes", sync: false, state: "local" },
    ]);
    await browser.execute((text) => localStorage.setItem("orvane4:roots", text), roots);
    await browser.refresh();
  }
  await started(browser);
  return running;
}

const openId = (browser: Browser) =>
  browser.execute(() => document.querySelector(".note-pane")?.getAttribute("data-open-id") ?? null);
const tabIds = (browser: Browser) =>
  browser.execute(() =>
    Array.from(document.querySelectorAll("[role=tablist][aria-label='Open notes'] [role=tab]")).map(
      (tab) => tab.getAttribute("data-tab-id"),
    ),
  );

/** Clicks a note of the list; with `newTab` as a Ctrl-click. */
async function clickNote(browser: Browser, id: string, newTab = false) {
  await waitFor(`the note ${id} in the list`, async () =>
    (await browser.$(`nav[aria-label='Notes'] [data-doc-id="${id}"]`)).isExisting(),
  );
  await browser.execute(
    (docId, ctrl) => {
      const row = document.querySelector(
        `nav[aria-label='Notes'] [data-doc-id="${docId}"]`,
      ) as HTMLElement;
      row.dispatchEvent(
        new MouseEvent("click", { bubbles: true, cancelable: true, ctrlKey: ctrl }),
      );
    },
    id,
    newTab,
  );
  await waitFor(`the note ${id} open`, async () => (await openId(browser)) === id);
}

/** Keys through X to the app's focused window, as a person presses them (the menu sees them first). */
async function press(running: RunningApp, ...keys: string[]) {
  const window = (await xdotool("search", "--onlyvisible", "--pid", String(running.appPid)))
    .split("\n")
    .filter(Boolean)
    .pop()!;
  await xdotool("windowactivate", "--sync", window).catch(() =>
    xdotool("windowfocus", "--sync", window),
  );
  for (const key of keys) await xdotool("key", "--clearmodifiers", key);
}

async function shot(running: RunningApp, name: string) {
  await running.browser.executeAsync((done: () => void) =>
    requestAnimationFrame(() => requestAnimationFrame(() => done())),
  );
  await running.screenshot(name);
}

describe("the window's layout in the real application", () => {
  it("holds two notes in tabs; Ctrl+W closes one, Reopen Closed Tab brings it back; main restores them after a restart, a second window none", async () => {
    const folder = notesFolder({
      "Alpha.md": "# Alpha\n\nfirst\n",
      "Beta.md": "# Beta\n\nsecond\n",
    });
    app = await startWith(folder);
    const { browser } = app;
    await clickNote(browser, folder.id("Alpha.md"));
    await clickNote(browser, folder.id("Beta.md"), true);
    await waitFor("two tabs", async () => (await tabIds(browser)).length === 2);
    expect(await tabIds(browser)).toEqual([folder.id("Alpha.md"), folder.id("Beta.md")]);
    await shot(app, "layout-two-tabs");

    await press(app, "ctrl+w");
    await waitFor("Alpha.md open", async () => (await openId(browser)) === folder.id("Alpha.md"));
    expect(await tabIds(browser)).toEqual([]);

    await press(app, "ctrl+shift+t");
    await waitFor("two tabs", async () => (await tabIds(browser)).length === 2);
    expect(await openId(browser)).toBe(folder.id("Beta.md"));
    const stored = await browser.execute(() => localStorage.getItem("orvane4:tabs:roots"));
    expect(JSON.parse(stored!)).toEqual({
      tabs: [folder.id("Alpha.md"), folder.id("Beta.md")],
      active: folder.id("Beta.md"),
    });

    const home = app.home;
    await app.stop();
    app = await startWith(folder, home);
    const again = app.browser;
    await waitFor("two tabs", async () => (await tabIds(again)).length === 2);
    expect(await openId(again)).toBe(folder.id("Beta.md"));
    await shot(app, "layout-restored-tabs");

    // A second window starts with no tabs and leaves main's stored list alone.
    const first = await again.getWindowHandle();
    await press(app, "ctrl+shift+n");
    let second: string | undefined;
    await waitFor(
      "a second window",
      async () =>
        (second = (await again.getWindowHandles()).find((h) => h !== first)) !== undefined,
    );
    await again.switchToWindow(second!);
    await started(again);
    // Nothing may be restored here: the window is watched a while after its start.
    await watchQuietly();
    expect(
      await again.execute(() =>
        document.querySelector("main.app-shell")?.getAttribute("data-window"),
      ),
    ).toBe("main-1");
    expect(await tabIds(again)).toEqual([]);
    expect(await openId(again)).toBeNull();
    await shot(app, "layout-second-window");
    await again.switchToWindow(first);
    expect(
      JSON.parse((await again.execute(() => localStorage.getItem("orvane4:tabs:roots")))!).tabs,
    ).toHaveLength(2);
  });

  it("drags a tab before another, and tears one off into a new window that opens its note", async () => {
    const folder = notesFolder({
      "Alpha.md": "# Alpha\n\nfirst\n",
      "Beta.md": "# Beta\n\nsecond\n",
    });
    app = await startWith(folder);
    const { browser } = app;
    await clickNote(browser, folder.id("Alpha.md"));
    await clickNote(browser, folder.id("Beta.md"), true);
    await waitFor("two tabs", async () => (await tabIds(browser)).length === 2);
    const tab = (id: string) => browser.$(`[role=tab][data-tab-id="${id}"]`);
    const boxOf = async (id: string) =>
      browser.execute((tabId) => {
        const r = document
          .querySelector(`[role=tab][data-tab-id="${tabId}"]`)!
          .getBoundingClientRect();
        return {
          x: Math.round(r.left),
          y: Math.round(r.top),
          w: Math.round(r.width),
          h: Math.round(r.height),
        };
      }, id);
    const alpha = await boxOf(folder.id("Alpha.md"));
    const beta = await boxOf(folder.id("Beta.md"));
    expect(await (await tab(folder.id("Beta.md"))).isExisting()).toBe(true);
    const at = (b: typeof alpha, dx: number) => ({ x: b.x + dx, y: b.y + Math.round(b.h / 2) });
    const drag = (from: { x: number; y: number }, path: { x: number; y: number }[]) => {
      let chain = browser
        .action("pointer", { parameters: { pointerType: "mouse" } })
        .move({ ...from, origin: "viewport" })
        .down();
      for (const point of path) chain = chain.move({ ...point, origin: "viewport", duration: 50 });
      return chain.up().perform();
    };
    // Beta's title, dragged over Alpha's left half: Beta goes first.
    await drag(at(beta, 10), [at(beta, 0), at(alpha, 20), at(alpha, 8)]);
    await waitFor(
      "Beta.md in the first tab",
      async () => (await tabIds(browser))[0] === folder.id("Beta.md"),
    );
    expect(await tabIds(browser)).toEqual([folder.id("Beta.md"), folder.id("Alpha.md")]);

    // Alpha, dragged far below the tab bar: the hint shows, and on release a new window opens it.
    const first = await browser.getWindowHandle();
    const alphaNow = await boxOf(folder.id("Alpha.md"));
    let chain = browser
      .action("pointer", { parameters: { pointerType: "mouse" } })
      .move({ ...at(alphaNow, 10), origin: "viewport" })
      .down();
    for (const y of [alphaNow.y + 30, alphaNow.y + 200, 400])
      chain = chain.move({ x: alphaNow.x + 10, y, origin: "viewport", duration: 50 });
    await chain.perform();
    await waitFor(
      "the tear-off hint",
      async () =>
        (await browser.execute(
          () => document.querySelector(".tear-off-hint")?.textContent ?? "",
        )) === "Release to open in a new window",
    );
    await shot(app, "layout-tear-off-hint");
    await browser
      .action("pointer", { parameters: { pointerType: "mouse" } })
      .up()
      .perform();
    let second: string | undefined;
    await waitFor(
      "the torn-off window",
      async () =>
        (second = (await browser.getWindowHandles()).find((h) => h !== first)) !== undefined,
    );
    // The new window opens first; the first window then lets the torn-off tab go.
    await waitFor("the torn-off tab gone from the first window", async () =>
      (await tabIds(browser)).every((id) => id !== folder.id("Alpha.md")),
    );
    expect(await tabIds(browser)).toEqual([]);
    expect(await openId(browser)).toBe(folder.id("Beta.md"));
    await browser.switchToWindow(second!);
    await waitFor("Alpha.md open", async () => (await openId(browser)) === folder.id("Alpha.md"));
    await shot(app, "layout-torn-off-window");
    await browser.switchToWindow(first);
  });

  it("Toggle Dark Mode from the menu's key darkens the whole window, then goes to the system's choice and back to light", async () => {
    const folder = notesFolder({
      "Alpha.md": "# Alpha\n\nSome **text** and a [link](https://example.org).\n\n- one\n- two\n",
      "Beta.md": "# Beta\n\nsecond\n",
    });
    app = await startWith(folder);
    const { browser } = app;
    await browser.execute(() => localStorage.setItem("orvane4:theme", "light"));
    await browser.refresh();
    await started(browser);
    await clickNote(browser, folder.id("Alpha.md"));
    await clickNote(browser, folder.id("Beta.md"), true);
    await clickNote(browser, folder.id("Alpha.md"));
    // The page's own chrome, each read as its computed background.
    const backgrounds = () =>
      browser.execute(() =>
        Object.fromEntries(
          [
            ["page", "html"],
            ["sidebar", "aside[aria-label='Sidebar']"],
            ["tabs", "[role=tablist][aria-label='Open notes'] [aria-selected=true]"],
            ["button", ".new-note-button"],
          ].map(([name, selector]) => [
            name,
            getComputedStyle(document.querySelector(selector!)!).backgroundColor,
          ]),
        ),
      );
    const brightness = (colour: string) => {
      const [r, g, b] = (colour.match(/[\d.]+/g) ?? []).map(Number);
      return (r! + g! + b!) / 3;
    };
    const light = await backgrounds();
    await shot(app, "layout-theme-light");
    await press(app, "ctrl+shift+l");
    await waitFor(
      "the dark theme",
      async () =>
        (await browser.execute(() => document.documentElement.classList.contains("dark"))) === true,
    );
    const dark = await backgrounds();
    await shot(app, "layout-theme-dark");
    expect(await browser.execute(() => localStorage.getItem("orvane4:theme"))).toBe("dark");
    expect(brightness(light.page!)).toBeGreaterThan(200);
    expect(brightness(light.sidebar!)).toBeGreaterThan(200);
    expect(brightness(dark.page!)).toBeLessThan(60);
    expect(brightness(dark.sidebar!)).toBeLessThan(60);
    expect(brightness(dark.button!)).toBeLessThan(60);
    expect(dark.tabs).not.toBe(light.tabs);
    // The text of the note is light on the dark page.
    expect(
      brightness(
        await browser.execute(() => getComputedStyle(document.querySelector(".cm-content")!).color),
      ),
    ).toBeGreaterThan(180);

    await press(app, "ctrl+shift+l");
    await waitFor(
      "no theme stored",
      async () => (await browser.execute(() => localStorage.getItem("orvane4:theme"))) === null,
    );
    await press(app, "ctrl+shift+l");
    await waitFor(
      "the light theme stored",
      async () => (await browser.execute(() => localStorage.getItem("orvane4:theme"))) === "light",
    );
    expect(await browser.execute(() => document.documentElement.classList.contains("dark"))).toBe(
      false,
    );
  });

  it("Check for Updates… says it could not check under the default build settings", async () => {
    const folder = notesFolder({ "Alpha.md": "# Alpha\n" });
    app = await startWith(folder);
    const { browser } = app;
    // The application menu by keyboard: F10 opens it, About is its first item, Check for Updates… the second.
    await press(app, "F10", "Down", "Down", "Return");
    const status = () =>
      browser.execute(() => document.querySelector(".status-line")?.textContent ?? "");
    await waitFor("a message in the status line", async () => (await status()) !== "");
    expect(await status()).toBe("Couldn't check for updates — try again later.");
    await shot(app, "layout-update-check");
  });

  it("a menu key acts only in the focused main window while the capture window is open", async () => {
    app = await startApp();
    const { browser } = app;
    const main = await browser.getWindowHandle();
    const handles = async (count: number) => {
      let all: string[] = [];
      await waitFor(
        `${count} windows`,
        async () => (all = await browser.getWindowHandles()).length === count,
      );
      return all;
    };
    const xWindows = async () =>
      (await xdotool("search", "--onlyvisible", "--pid", String(app!.appPid)))
        .split("\n")
        .filter(Boolean);
    const before = await xWindows();
    await press(app, "ctrl+shift+n");
    const second = (await handles(2)).find((h) => h !== main)!;
    // Keep the new window's X window to come back to it.
    let secondX: string | undefined;
    await waitFor(
      "the new X window",
      async () => (secondX = (await xWindows()).find((w) => !before.includes(w))) !== undefined,
    );
    await press(app, "ctrl+alt+n");
    const capture = (await handles(3)).find((h) => h !== main && h !== second)!;
    await browser.switchToWindow(capture);
    await waitFor(
      "the shell's start",
      async () =>
        (await browser.execute(() =>
          document.querySelector("main.app-shell")?.getAttribute("data-start"),
        )) === "normal",
    );
    // The focus goes to the second window, and the key is sent once its page knows it has the
    // focus, as a person types into the window they see active: a window the driver has just
    // switched to can still take the focus back after the first request, so it is asked again
    // while the page does not have it.
    await waitFor("the second window to have the focus", async () => {
      await xdotool("windowactivate", "--sync", secondX!).catch(() =>
        xdotool("windowfocus", "--sync", secondX!),
      );
      await browser.switchToWindow(second);
      return browser.execute(() => document.hasFocus());
    });
    // Toggle Dark Mode: the theme goes from the system's to light in the window that has the focus.
    await xdotool("key", "--clearmodifiers", "ctrl+shift+l");
    const theme = async (handle: string) => {
      await browser.switchToWindow(handle);
      return browser.execute(() => document.documentElement.dataset.theme ?? null);
    };
    await browser.switchToWindow(second);
    await waitFor(
      "the light theme in the second window",
      async () => (await theme(second)) === "light",
    );
    // The other windows keep their theme: watched a while after the focused one changed.
    await watchQuietly();
    expect([await theme(main), await theme(second), await theme(capture)]).toEqual([
      "system",
      "light",
      null,
    ]);
    await browser.switchToWindow(second);
    await shot(app, "layout-menu-in-focused-window");
  });

  it("Close Window right after typing leaves the text on disk, also when the page takes the keys late", async () => {
    const folder = notesFolder({ "Alpha.md": "# Alpha\n" });
    app = await startWith(folder);
    const { browser } = app;
    await clickNote(browser, folder.id("Alpha.md"));
    await clickWhenUsable(
      browser,
      ".note-pane .note-surface .cm-content",
      ".note-pane .note-surface .cm-content",
    );
    await press(app, "ctrl+End");
    // The page's thread is held for a few seconds from here, as a loaded machine holds it: the
    // typing waits in the window's key queue, and the menu key comes while it waits. The window
    // must close only once the typing is in the page.
    const heldFor = 4000;
    const kTyped = "typed at once, a sentence long enough to queue many keys behind the page";
    await browser.execute((ms: number) => {
      setTimeout(() => {
        const end = performance.now() + ms;
        while (performance.now() < end) {
          /* held */
        }
      }, 0);
    }, heldFor);
    const heldFrom = Date.now();
    await xdotool("type", "--delay", "5", kTyped);
    await press(app, "ctrl+shift+w");
    const sentAfter = Date.now() - heldFrom;
    console.log(
      `close-window sent ${sentAfter} ms into a ${heldFor} ms hold` +
        (sentAfter < heldFor ? " (the keys were queued behind the page)" : " (the hold had ended)"),
    );
    // Read once the window is gone: the file may hold a part of the typing from an autosave
    // made while the keys were still coming in.
    const pid = String(app.appPid);
    await waitFor(
      "the window to close",
      async () => (await xdotool("search", "--onlyvisible", "--pid", pid).catch(() => "")) === "",
    );
    expect(readFileSync(join(folder.path, "Alpha.md"), "utf8")).toBe(`# Alpha\n${kTyped}`);
  });
});
