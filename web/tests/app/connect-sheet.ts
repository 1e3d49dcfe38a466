// The connect sheet that follows a folder pick: what it shows, and connecting from it.

import type { RunningApp } from "./harness";

const kSheet = "nav[aria-label='Note roots'] [role='dialog']";

/** Waits for the sheet and answers its title and note count. */
export async function connectSheet(running: RunningApp): Promise<{ title: string; count: string }> {
  const sheet = await running.browser.$(kSheet);
  await sheet.waitForExist({ timeout: 15_000 });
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
  await (await (await running.browser.$(kSheet)).$("button=Connect")).click();
  if (closes)
    await running.browser.waitUntil(
      async () => !(await (await running.browser.$(kSheet)).isExisting()),
      { timeout: 15_000 },
    );
}

/** Closes the sheet with "Cancel". */
export async function cancelSheet(running: RunningApp): Promise<void> {
  await (await (await running.browser.$(kSheet)).$("button=Cancel")).click();
  await running.browser.waitUntil(
    async () => !(await (await running.browser.$(kSheet)).isExisting()),
    { timeout: 15_000 },
  );
}
