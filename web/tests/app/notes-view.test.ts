// The Notes view (`/app/notes`) and new notes in the real application: a registry that cannot
// be read is a failed load that makes no note anywhere else; a row and the empty state's "New
// note" go to the note's route with the editor focused; the first Ctrl+N after connecting a
// folder leaves the focus in the new note.

import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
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
  whenShown,
  kUserWaitMs,
} from "./harness";
import {
  editorFocused,
  notesFolder,
  press,
  registryOf,
  routeOf,
  shot,
  startWithRegistry,
  statusLine,
  type Folder,
} from "./window-fixture";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const kFailedText = "Couldn't load your notes. Check your connection and reload.";

/** The Markdown files of the folder with their text. */
const notesIn = (folder: Folder) =>
  Object.fromEntries(
    readdirSync(folder.path)
      .filter((name) => name.endsWith(".md"))
      .map((name) => [name, readFileSync(join(folder.path, name), "utf8")]),
  );

/** Waits for the note's route with the editor showing that note and holding the focus. */
async function shownAndFocused(browser: Browser, id: string) {
  await waitFor(`the route of ${id}`, async () => {
    const route = await routeOf(browser);
    return route.path === "/app/note" && route.id === id;
  });
  const surface = await browser.$(`.note-pane[data-open-id="${id}"] .cm-content`);
  await whenShown(browser, `.note-pane[data-open-id="${id}"] .cm-content`, () => surface);
  await waitFor("the focus in the note's editor", () => editorFocused(browser));
}

describe("the Notes view in the real application", () => {
  it("reports a malformed registry as a failed load with Reload notes, makes no browser note meanwhile, and lists the folder once it reads again", async () => {
    const folder = notesFolder({ "Plan.md": "# Plan\n\nthe plan\n" });
    const good = registryOf({ folder, name: "Notes" });
    // One element with a text where the registry keeps a boolean.
    const broken = JSON.stringify([
      ...JSON.parse(good),
      {
        id: folder.rootId.replace(/^./, "a"),
        path: "/elsewhere",
        name: "Other",
        sync: "yes",
        state: "local",
      },
    ]);
    app = await startWithRegistry(broken, "/app/notes");
    const { browser } = app;

    const failed = await browser.$(".view-area [role='alert']");
    await whenPresent(browser, ".view-area [role='alert']", () => failed);
    expect(await failed.$("p").getText()).toBe(kFailedText);
    expect(
      await browser.execute(() => document.querySelector(".view-area")?.textContent ?? ""),
    ).not.toContain("No notes yet");
    // The sidebar's list says the same, beside the roots area's own reason.
    await waitFor(
      "the list's failure message",
      async () =>
        (await browser.execute(
          () =>
            document.querySelector("nav[aria-label='Notes'] [role='alert'] p")?.textContent ?? "",
        )) === kFailedText,
    );
    expect(
      await browser.execute(
        () =>
          document.querySelector("nav[aria-label='Note roots'] [role='alert']")?.textContent ?? "",
      ),
    ).toBe("Invalid folder registry");
    await shot(app, "notes-view-failed-load");

    // "New note" (the sidebar's button, then the menu's Ctrl+N) makes no note in any store.
    await clickWhenUsable(browser, "button.new-note-button", "button.new-note-button");
    await until("the refusal in the status line", kUserWaitMs, async () =>
      (await statusLine(browser)).startsWith("Couldn't create the note — ") ? true : undefined,
    );
    await press(app, "ctrl+n");
    await until("the refusal again", kUserWaitMs, async () =>
      (await statusLine(browser)).startsWith("Couldn't create the note — ") ? true : undefined,
    );
    expect(await browser.execute(() => localStorage.getItem("orvane4:docs"))).toBeNull();
    expect(Object.keys(notesIn(folder))).toEqual(["Plan.md"]);
    expect(
      await browser.execute(() => document.querySelectorAll(".note-pane .cm-content").length),
    ).toBe(0);

    // Once the registry reads again, "Reload notes" brings the folder's notes.
    await browser.execute((text) => localStorage.setItem("orvane4:roots", text), good);
    await clickWhenUsable(browser, "the button Reload notes", () =>
      failed.$("button=Reload notes"),
    );
    const title = () =>
      browser.execute(
        () => document.querySelector(".notes-view-row .notes-view-title")?.textContent ?? "",
      );
    await waitFor("the folder's note in the Notes view", async () => (await title()) === "Plan");
    await whenShown(browser, ".notes-view-row", ".notes-view-row");
    await shot(app, "notes-view-reloaded");
    expect(
      await browser.execute(() => document.querySelector("nav[aria-label='Notes'] [role='alert']")),
    ).toBeNull();
  });

  it("opens a row's note at its route, in the editor, with the focus in it", async () => {
    const folder = notesFolder({
      "Alpha.md": "# Alpha\n\nfirst\n",
      "Beta.md": "# Beta\n\nsecond\n",
    });
    app = await startWithRegistry(registryOf({ folder, name: "Notes" }), "/app/notes");
    const { browser } = app;
    const beta = await browser.$(
      "//*[contains(@class,'notes-view-row')]//a[.//*[normalize-space()='Beta']]",
    );
    await whenShown(browser, "the row Beta", () => beta);
    await clickWhenUsable(browser, "the row Beta", () => beta);
    await shownAndFocused(browser, folder.id("Beta.md"));
    await shot(app, "notes-view-row-opened");
    // The focus is the keyboard's: typing lands in the note.
    await press(app, "ctrl+End");
    await xdotool("type", "--delay", "20", "typed");
    await until("the typing on disk", kUserWaitMs, async () =>
      notesIn(folder)["Beta.md"]?.endsWith("typed") ? true : undefined,
    );
  });

  it("makes the empty state's New note in the folder and shows it at its route, focused", async () => {
    const folder = notesFolder({});
    app = await startWithRegistry(registryOf({ folder, name: "Notes" }), "/app/notes");
    const { browser } = app;
    const create = await browser.$(
      "//*[contains(@class,'view-area')]//button[normalize-space()='New note']",
    );
    await whenShown(browser, "the button New note", () => create);
    expect(
      await browser.execute(() => document.querySelector(".view-area")?.textContent ?? ""),
    ).toContain("No notes yet");
    await clickWhenUsable(browser, "the button New note", () => create);
    await until("Untitled.md in the folder", kUserWaitMs, async () =>
      existsSync(join(folder.path, "Untitled.md")) ? true : undefined,
    );
    await shownAndFocused(browser, folder.id("Untitled.md"));
    await shot(app, "notes-view-new-note");
    await xdotool("type", "--delay", "20", "Zebra");
    await until("the typing on disk", kUserWaitMs, async () =>
      Object.values(notesIn(folder)).includes("Zebra") ? true : undefined,
    );
  });
});

describe("a new note in the real application", () => {
  it("takes the focus at the first Ctrl+N after connecting a folder", async () => {
    const folder = notesFolder({}, "Journal");
    app = await startApp();
    const { browser } = app;
    await clickWhenUsable(
      browser,
      "nav[aria-label='Note roots'] button[aria-label='Add']",
      "nav[aria-label='Note roots'] button[aria-label='Add']",
    );
    const item = await browser.$("//*[@role='menuitem' and normalize-space()='Add folder…']");
    await whenShown(
      browser,
      "//*[@role='menuitem' and normalize-space()='Add folder…']",
      () => item,
    );
    await clickWhenUsable(
      browser,
      "//*[@role='menuitem' and normalize-space()='Add folder…']",
      () => item,
    );
    await app.chooseFolder(folder.path);
    await connectFromSheet(app);
    await waitFor(
      "the connected folder selected",
      async () =>
        await browser.execute(
          () =>
            document.querySelector(
              "nav[aria-label='Note roots'] [data-root-id] [aria-current='true']",
            ) !== null,
        ),
    );

    await press(app, "ctrl+n");
    await until("Untitled.md in the folder", kUserWaitMs, async () =>
      existsSync(join(folder.path, "Untitled.md")) ? true : undefined,
    );
    await whenShown(
      browser,
      `.note-pane[data-open-id="${folder.id("Untitled.md")}"] .cm-content`,
      `.note-pane[data-open-id="${folder.id("Untitled.md")}"] .cm-content`,
    );
    await waitFor("the focus in the new note", () => editorFocused(browser));
    await shot(app, "new-note-focused");
    await xdotool("type", "--delay", "20", "Hello");
    await until("the typing on disk", kUserWaitMs, async () =>
      Object.values(notesIn(folder)).includes("Hello") ? true : undefined,
    );
    expect(Object.keys(notesIn(folder))).toHaveLength(1);
  });
});
