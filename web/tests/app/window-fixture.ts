// What the window suites share: a folder of notes with its identity file (so its root id is known
// before it is connected), a start with that folder registered, keys through X, the status line,
// the focus, and a screenshot once the page has painted.

import { randomUUID } from "node:crypto";
import { mkdirSync, mkdtempSync, realpathSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startApp, xdotool, type Browser, type RunningApp, waitFor } from "./harness";

export interface Folder {
  path: string;
  rootId: string;
  id(relativePath: string): string;
}

/** A folder with its files (oldest first) and `.orvane4/root.json`; `name` is its last segment. */
export function notesFolder(files: Record<string, string | Buffer>, name?: string): Folder {
  const parent = realpathSync(mkdtempSync(join(tmpdir(), "orvane-window-")));
  const path = name ? join(parent, name) : parent;
  mkdirSync(join(path, ".orvane4"), { recursive: true });
  let age = 0;
  for (const [file, content] of Object.entries(files)) {
    writeFileSync(join(path, file), content);
    const at = new Date(Date.now() - 3_600_000 + 60_000 * age++);
    utimesSync(join(path, file), at, at);
  }
  const rootId = randomUUID();
  writeFileSync(
    join(path, ".orvane4/root.json"),
    JSON.stringify({ rootId, createdAt: Date.now() }),
  );
  return { path, rootId, id: (relativePath) => `fr:${rootId}/${relativePath}` };
}

export const started = (browser: Browser) =>
  waitFor(
    "the shell's start",
    async () =>
      (await browser.execute(() =>
        document.querySelector("main.app-shell")?.getAttribute("data-start"),
      )) === "normal",
  );

/** Starts the app with `registry` as the stored folder registry, on the page at `at` (the start page by default). */
export async function startWithRegistry(registry: string, at?: string): Promise<RunningApp> {
  const running = await startApp();
  const { browser } = running;
  await browser.execute((text) => localStorage.setItem("orvane4:roots", text), registry);
  await goTo(browser, at);
  return running;
}

/** Loads the page at `path` (the same page again without one), as a reload does, and waits for the shell's start. */
export async function goTo(browser: Browser, path?: string) {
  if (path === undefined) await browser.refresh();
  else await browser.url(new URL(path, await browser.getUrl()).href);
  await started(browser);
}

export const registryOf = (...folders: { folder: Folder; name: string }[]) =>
  JSON.stringify(
    folders.map(({ folder, name }) => ({
      id: folder.rootId,
      path: folder.path,
      name,
      sync: false,
      state: "local",
    })),
  );

/** Keys through X to the app's focused window, as a person presses them (the menu sees them first). */
export async function press(running: RunningApp, ...keys: string[]) {
  const window = (await xdotool("search", "--onlyvisible", "--pid", String(running.appPid)))
    .split("\n")
    .filter(Boolean)
    .pop()!;
  await xdotool("windowactivate", "--sync", window).catch(() =>
    xdotool("windowfocus", "--sync", window),
  );
  for (const key of keys) await xdotool("key", "--clearmodifiers", key);
}

export const statusLine = (browser: Browser) =>
  browser.execute(() => document.querySelector(".status-line")?.textContent ?? "");

/** Whether the keyboard focus is in the open note's editor. */
export const editorFocused = (browser: Browser) =>
  browser.execute(() => document.activeElement?.closest(".note-pane .cm-editor") != null);

export const routeOf = (browser: Browser) =>
  browser.execute(() => ({
    path: window.location.pathname.replace(/\.html$/, ""),
    id: new URLSearchParams(window.location.search).get("id"),
  }));

export async function shot(running: RunningApp, name: string) {
  await running.browser.executeAsync((done: () => void) =>
    requestAnimationFrame(() => requestAnimationFrame(() => done())),
  );
  await running.screenshot(name);
}
