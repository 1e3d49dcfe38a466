// Passing messages in the real application: a file the desktop cannot open, a folder it cannot
// reveal and a captured note that is not there are said in the status line, which clears itself,
// and nothing of them stays in the note pane or the roots area.

import { randomBytes } from "node:crypto";
import { afterEach, describe, expect, it } from "vitest";
import {
  until,
  xdotool,
  type Browser,
  type RunningApp,
  clickWhenUsable,
  whenPresent,
  whenShown,
  kUserWaitMs,
} from "./harness";
import { notesFolder, registryOf, shot, startWithRegistry, statusLine } from "./window-fixture";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

/** The message comes, is the status line's alone, and goes by itself. */
async function passes(running: RunningApp, matches: (text: string) => boolean, name: string) {
  const { browser } = running;
  const said = await until(`the status line to say ${name}`, kUserWaitMs, async () => {
    const text = await statusLine(browser);
    return matches(text) ? text : undefined;
  });
  await shot(running, `status-${name}`);
  expect(await standing(browser)).toEqual({ pane: "", roots: "" });
  await until(`the status line to clear "${said}"`, 30_000, async () =>
    (await statusLine(browser)) === "" ? true : undefined,
  );
  expect(await standing(browser)).toEqual({ pane: "", roots: "" });
}

/** What the note pane and the roots area hold as messages of their own. */
const standing = (browser: Browser) =>
  browser.execute(() => ({
    pane: document.querySelector(".note-pane .note-status")?.textContent ?? "",
    roots:
      document.querySelector("nav[aria-label='Note roots'] > [role='alert']")?.textContent ?? "",
  }));

describe("passing messages in the real application", () => {
  it("says Could not open file and Couldn't reveal in the status line, which clears them", async () => {
    // Bytes no desktop handler takes, and a folder no file manager shows here.
    const folder = notesFolder({ "Plan.md": "# Plan\n", "blob.xyz": randomBytes(256) });
    app = await startWithRegistry(registryOf({ folder, name: "Notes" }));
    const { browser } = app;
    const blob = await browser.$(
      `nav[aria-label='Notes'] [data-doc-id="${folder.id("blob.xyz")}"]`,
    );
    await whenShown(
      browser,
      `nav[aria-label='Notes'] [data-doc-id="${folder.id("blob.xyz")}"]`,
      () => blob,
    );
    await clickWhenUsable(
      browser,
      `nav[aria-label='Notes'] [data-doc-id="${folder.id("blob.xyz")}"]`,
      () => blob,
    );
    await passes(app, (text) => text === "Could not open file", "could-not-open");

    await clickWhenUsable(
      browser,
      "nav[aria-label='Note roots'] button[aria-label='Notes options']",
      "nav[aria-label='Note roots'] button[aria-label='Notes options']",
    );
    const reveal = await browser.$(
      "//*[@role='menuitem' and normalize-space()='Reveal in Finder']",
    );
    await whenShown(browser, "the menu item Reveal in Finder", () => reveal);
    await clickWhenUsable(browser, "the menu item Reveal in Finder", () => reveal);
    await passes(app, (text) => text.startsWith("Couldn't reveal — "), "could-not-reveal");
  });

  it("says a captured note that is not in the folder in the status line, which clears it", async () => {
    const folder = notesFolder({ "Plan.md": "# Plan\n" });
    app = await startWithRegistry(registryOf({ folder, name: "Notes" }));
    const { browser } = app;
    await whenShown(
      browser,
      `nav[aria-label='Notes'] [data-doc-id="${folder.id("Plan.md")}"]`,
      `nav[aria-label='Notes'] [data-doc-id="${folder.id("Plan.md")}"]`,
    );
    const main = await browser.getWindowHandle();
    const window = await until("the main window", kUserWaitMs, async () =>
      (await xdotool("search", "--onlyvisible", "--pid", String(app!.appPid)).catch(() => ""))
        .split("\n")
        .filter(Boolean)
        .pop(),
    );
    await xdotool("windowactivate", "--sync", window).catch(() =>
      xdotool("windowfocus", "--sync", window),
    );
    await xdotool("key", "--clearmodifiers", "ctrl+alt+n");
    const capture = await until("the capture window", kUserWaitMs, async () =>
      (await browser.getWindowHandles()).find((handle) => handle !== main),
    );
    await browser.switchToWindow(capture);
    await whenPresent(
      browser,
      "textarea[aria-label='Write a note']",
      "textarea[aria-label='Write a note']",
    );
    // The capture road's hand-off of a note that is not in the folder.
    await browser.executeAsync((id: string, done: (answer: unknown) => void) => {
      const bridge = (
        window as unknown as {
          __ORVANE__: { invoke(command: string, args: unknown): Promise<unknown> };
        }
      ).__ORVANE__;
      void bridge.invoke("show_capture_note", { docId: id, vault: null }).then(
        () => done("handed"),
        (error: unknown) => done(String(error)),
      );
    }, folder.id("Gone.md"));
    await browser.switchToWindow(main);
    await passes(
      app,
      (text) => text === "Captured note couldn't be found in this folder.",
      "captured-missing",
    );
  });
});
