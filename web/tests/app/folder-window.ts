// A main window over one folder of notes, for the real-application suites that act on notes
// in tabs: the folder (with its identity file, so its notes' ids are known before the start),
// the start on it, the list's rows, the tabs and keys sent through X as a person presses them.

import {
  notesFolder as folderWithIdentity,
  press,
  shot,
  started,
  type Folder,
} from "./window-fixture";
import { startApp, xdotool, type Browser, type RunningApp, waitFor } from "./harness";

export { press, shot, started };
export type NotesFolder = Folder;

/** A folder root named `name` holding the files, the first the oldest. */
export const notesFolder = (files: Record<string, string>, name = "Notes"): NotesFolder =>
  folderWithIdentity(files, name);

/** The application started with the folder as its one root. */
export async function startOn(folder: NotesFolder): Promise<RunningApp> {
  const running = await startApp();
  const { browser } = running;
  const roots = JSON.stringify([
    { id: folder.rootId, path: folder.path, name: "Notes", sync: false, state: "local" },
  ]);
  await browser.execute((text) => localStorage.setItem("orvane4:roots", text), roots);
  await browser.refresh();
  await started(browser);
  return running;
}

export const openId = (browser: Browser) =>
  browser.execute(() => document.querySelector(".note-pane")?.getAttribute("data-open-id") ?? null);

export const tabIds = (browser: Browser) =>
  browser.execute(() =>
    Array.from(document.querySelectorAll("[role=tablist][aria-label='Open notes'] [role=tab]")).map(
      (tab) => tab.getAttribute("data-tab-id"),
    ),
  );

export const noteRow = (browser: Browser, id: string) =>
  browser.$(`nav[aria-label='Notes'] [data-doc-id="${id}"]`);

/** Clicks a note of the list; with `newTab` as a Ctrl-click. */
export async function clickNote(browser: Browser, id: string, newTab = false) {
  await waitFor(`the note ${id} in the list`, async () =>
    (await noteRow(browser, id)).isExisting(),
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

/** The app's main X window, activated, so keys go where a person's would. */
export async function focusWindow(running: RunningApp) {
  const window = (await xdotool("search", "--onlyvisible", "--pid", String(running.appPid)))
    .split("\n")
    .filter(Boolean)
    .pop()!;
  await xdotool("windowactivate", "--sync", window).catch(() =>
    xdotool("windowfocus", "--sync", window),
  );
}
