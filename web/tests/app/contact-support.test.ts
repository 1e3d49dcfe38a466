// Help > Contact Support in the real application: the menu event is no gesture of the page's,
// so the address goes onto the desktop's clipboard through the native side, where the next
// paste finds it.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { kDefaultSupportAddress } from "../../src/layout/app-links";
import {
  until,
  xdotool,
  type RunningApp,
  clickWhenUsable,
  whenShown,
  kUserWaitMs,
} from "./harness";
import { clickNote, focusWindow, notesFolder, press, shot, startOn } from "./folder-window";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const kDialogTitle = "Contact Support";
const dialogWindow = async () =>
  (await xdotool("search", "--onlyvisible", "--name", `^${kDialogTitle}$`).catch(() => ""))
    .split("\n")
    .filter(Boolean)
    .pop();

describe("Contact Support in the real application", () => {
  it("puts the support address on the clipboard before its dialog says so, and a paste into a note writes it", async () => {
    const address = process.env.NEXT_PUBLIC_ORVANE_SUPPORT_EMAIL || kDefaultSupportAddress;
    const folder = notesFolder({ "Plan.md": "# Plan\n\nfirst line\n" });
    app = await startOn(folder);
    const { browser } = app;
    await clickNote(browser, folder.id("Plan.md"));
    await whenShown(browser, ".note-surface .cm-content", ".note-surface .cm-content");

    // Help is the menu bar's last menu and Contact Support its last item: F10 opens the first
    // menu, Left wraps round to Help, Up wraps round to its last item.
    await press(app, "F10", "Left", "Up", "Return");
    const dialog = await until("the Contact Support dialog", kUserWaitMs, dialogWindow);
    await shot(app, "contact-support-dialog");
    await xdotool("windowactivate", "--sync", dialog).catch(() =>
      xdotool("windowfocus", "--sync", dialog),
    );
    await xdotool("key", "--clearmodifiers", "Return");
    await until("the dialog to close", kUserWaitMs, async () =>
      (await dialogWindow()) === undefined ? true : undefined,
    );

    // A person's paste at the end of the note.
    await clickWhenUsable(browser, ".note-surface .cm-content", ".note-surface .cm-content");
    await focusWindow(app);
    await xdotool("key", "--clearmodifiers", "ctrl+End");
    await xdotool("key", "--clearmodifiers", "ctrl+v");
    const file = join(folder.path, "Plan.md");
    await until("the pasted address on disk", kUserWaitMs, () =>
      readFileSync(file, "utf8").includes(address) ? true : undefined,
    ).catch((error: unknown) => {
      throw new Error(
        `${String(error)}; the note reads ${JSON.stringify(readFileSync(file, "utf8"))}`,
      );
    });
    expect(readFileSync(file, "utf8")).toBe(`# Plan\n\nfirst line\n${address}`);
    await shot(app, "contact-support-pasted");
  });
});
