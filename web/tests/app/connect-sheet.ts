// The connect sheet that follows a folder pick: what it shows, and connecting from it.

import type { RunningApp } from "./harness";
import { waitFor, whenPresent, clickWhenUsable } from "./harness";

const kSheet = "nav[aria-label='Note roots'] [role='dialog']";

/** Waits for the sheet and answers its title and note count. */
export async function connectSheet(running: RunningApp): Promise<{ title: string; count: string }> {
  await whenPresent(running.browser, "the connect sheet", kSheet);
  return running.browser.execute((selector) => {
    const dialog = document.querySelector(selector)!;
    return {
      title: dialog.querySelector("h2")?.textContent ?? "",
      count: dialog.querySelector(".connect-count")?.textContent ?? "",
    };
  }, kSheet);
}

/** Presses "Connect" on the sheet; with `closes`, waits for it to close. */
export async function connectFromSheet(running: RunningApp, closes = true): Promise<void> {
  await connectSheet(running);
  await clickWhenUsable(running.browser, "the sheet's Connect button", () =>
    running.browser.$(kSheet).$("button=Connect"),
  );
  if (closes)
    await waitFor(
      "the connect sheet to close",
      async () => !(await (await running.browser.$(kSheet)).isExisting()),
    );
}

/** Closes the sheet with "Cancel". */
export async function cancelSheet(running: RunningApp): Promise<void> {
  await clickWhenUsable(running.browser, "the sheet's Cancel button", () =>
    running.browser.$(kSheet).$("button=Cancel"),
  );
  await waitFor(
    "the connect sheet to close",
    async () => !(await (await running.browser.$(kSheet)).isExisting()),
  );
}
