import { randomUUID } from "node:crypto";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  realpathSync,
  renameSync,
  rmdirSync,
  utimesSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { manyPagesPdf } from "../pages/pdf/fixtures";
import {
  kUserWaitMs,
  startApp,
  until,
  xdotool,
  type Browser,
  type RunningApp,
  clickWhenUsable,
  waitFor,
  whenGone,
  whenPresent,
  whenUsable,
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

/** A connected folder: its identity file on disk and its root in the registry of a fresh start. */
function notesFolder(files: Record<string, string>): Folder {
  const path = realpathSync(mkdtempSync(join(tmpdir(), "orvane-notes-")));
  let age = 0;
  // Oldest first, a minute apart, so "newest first" has one answer.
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

async function startWith(folder: Folder): Promise<RunningApp> {
  const running = await startApp();
  const { browser } = running;
  const roots = JSON.stringify([
    { id: folder.rootId, path: folder.path, name: "Notes", sync: false, state: "local" },
  ]);
  await browser.execute((text) => localStorage.setItem("orvane4:roots", text), roots);
  // The tests read the note's text from the editor's lines: Markdown source shows it as it stands.
  await browser.execute(() => localStorage.setItem("orvane4:source-view", "1"));
  await browser.refresh();
  await waitFor(
    "the shell's start",
    async () =>
      (await browser.execute(() =>
        document.querySelector("main.app-shell")?.getAttribute("data-start"),
      )) === "normal",
  );
  await waitFor("the notes in the list", async () => (await listed(browser)).length > 0);
  return running;
}

const listed = (browser: Browser) =>
  browser.execute(() =>
    Array.from(document.querySelectorAll("nav[aria-label='Notes'] [data-doc-id]")).map((row) => ({
      id: row.getAttribute("data-doc-id") ?? "",
      title: row.textContent ?? "",
    })),
  );

/** The note surface of the open note with this id. */
const surfaceOf = (browser: Browser, id: string) =>
  browser.$(`.note-pane[data-open-id="${id}"] .note-surface .cm-content`);

/** The editor's text, line by line as CodeMirror draws it. */
const editorText = (browser: Browser) =>
  browser.execute(() =>
    Array.from(document.querySelectorAll(".note-pane .note-surface .cm-line"))
      .map((line) => line.textContent)
      .join("\n"),
  );

async function openNote(browser: Browser, id: string) {
  await clickWhenUsable(
    browser,
    `nav[aria-label='Notes'] [data-doc-id="${id}"]`,
    `nav[aria-label='Notes'] [data-doc-id="${id}"]`,
  );
  return whenPresent(browser, "the open note's editor", () => surfaceOf(browser, id));
}

/** Types at the end of the open note as a person does: keys through X to the focused window. */
async function typeAtEnd(running: RunningApp, area: WebdriverIO.Element, text: string) {
  await clickWhenUsable(running.browser, "the open note's editor", () => area);
  const window = (await xdotool("search", "--onlyvisible", "--pid", String(running.appPid)))
    .split("\n")
    .filter(Boolean)
    .pop()!;
  await xdotool("windowactivate", "--sync", window).catch(() =>
    xdotool("windowfocus", "--sync", window),
  );
  await xdotool("key", "--clearmodifiers", "ctrl+End");
  await xdotool("type", "--delay", "20", text);
}

/** A screenshot once the page has painted what the checks just read. */
async function shot(running: RunningApp, name: string) {
  await running.browser.executeAsync((done: () => void) =>
    requestAnimationFrame(() => requestAnimationFrame(() => done())),
  );
  await running.screenshot(name);
}

const fileText = (folder: Folder, name: string) =>
  existsSync(join(folder.path, name)) ? readFileSync(join(folder.path, name), "utf8") : undefined;

describe("a folder's notes in the real application", () => {
  it("lists newest first, saves typing, follows outside writes and renames, and pins write and listing times", async () => {
    const folder = notesFolder({
      "Ideas.md": "# Ideas\n",
      "trips/Lisbon.md": "Lisbon\n",
      "Plan.md": "Plan\n",
    });
    app = await startWith(folder);
    const { browser } = app;
    expect(await listed(browser)).toEqual([
      { id: folder.id("Plan.md"), title: "Plan" },
      { id: folder.id("trips/Lisbon.md"), title: "Lisbon" },
      { id: folder.id("Ideas.md"), title: "Ideas" },
    ]);
    await shot(app, "notes-listed");

    // Creation times went to IndexedDB, one entry per note, none to the page's storage.
    const readStored = () =>
      browser.executeAsync((done: (value: { keys: string[]; legacy: string | null }) => void) => {
        const open = indexedDB.open("orvane4:created-at");
        open.onsuccess = () => {
          const request = open.result.transaction("times").objectStore("times").getAllKeys();
          request.onsuccess = () => {
            open.result.close();
            const keys = (request.result as string[]).map((key) =>
              key.slice(key.indexOf("\u0000") + 1),
            );
            done({ keys: keys.sort(), legacy: localStorage.getItem("orvane4:vault:createdAt") });
          };
        };
        open.onerror = () => done({ keys: [String(open.error)], legacy: null });
      });
    const stored = await waitFor("three creation times in IndexedDB", async () => {
      const now = await readStored();
      return now.keys.length >= 3 ? now : undefined;
    });
    expect(stored).toEqual({
      keys: [folder.id("Ideas.md"), folder.id("Plan.md"), folder.id("trips/Lisbon.md")],
      legacy: null,
    });

    const area = await openNote(browser, folder.id("Plan.md"));
    await typeAtEnd(app, area, " typed");
    const typedAt = Date.now();
    await until("the typed text in Plan.md", kUserWaitMs, () =>
      fileText(folder, "Plan.md")?.includes("typed") ? true : undefined,
    );
    console.log(`[notes] typed text on disk ${Date.now() - typedAt} ms after the last key`);
    expect(fileText(folder, "Plan.md")).toBe("Plan\n typed");
    await shot(app, "notes-typed");

    // The write's answer and the listing agree to the millisecond, or every save would look like an outside change.
    const times = await browser.executeAsync((vault: string, done: (value: unknown) => void) => {
      const bridge = (
        window as unknown as { __ORVANE__: { invoke(c: string, a: unknown): Promise<unknown> } }
      ).__ORVANE__;
      void (async () => {
        const written = await bridge.invoke("vault_write", {
          vault,
          path: "Pinned.md",
          markdown: "pin",
          expectedMtime: null,
        });
        const listing = (await bridge.invoke("vault_list", { vault })) as {
          files: { path: string; modified: number }[];
        };
        const read = (await bridge.invoke("vault_read", { vault, path: "Pinned.md" })) as {
          modified: number;
        };
        done({
          written,
          listed: listing.files.find((file) => file.path === "Pinned.md")?.modified,
          read: read.modified,
        });
      })().catch((error) => done(String(error)));
    }, folder.path);
    expect(times).toEqual({
      written: expect.any(Number),
      listed: (times as { written: number }).written,
      read: (times as { written: number }).written,
    });

    writeFileSync(join(folder.path, "Outside.md"), "from outside\n");
    const wroteAt = Date.now();
    await until("Outside.md on top", kUserWaitMs, async () =>
      (await listed(browser))[0]?.id === folder.id("Outside.md") ? true : undefined,
    );
    console.log(`[notes] outside file on top ${Date.now() - wroteAt} ms after the write`);

    await openNote(browser, folder.id("trips/Lisbon.md"));
    renameSync(join(folder.path, "trips/Lisbon.md"), join(folder.path, "trips/Porto.md"));
    const porto = await whenPresent(browser, "the editor of trips/Porto.md", () =>
      surfaceOf(browser, folder.id("trips/Porto.md")),
    );
    const ids = (await listed(browser)).map((row) => row.id);
    expect(ids.filter((id) => id.includes("/trips/"))).toEqual([folder.id("trips/Porto.md")]);
    await typeAtEnd(app, porto, "now Porto");
    await until("the typing in Porto.md", kUserWaitMs, () =>
      fileText(folder, "trips/Porto.md")?.includes("now Porto") ? true : undefined,
    );
    expect(fileText(folder, "trips/Lisbon.md")).toBeUndefined();
    await shot(app, "notes-renamed-outside");
  });

  it("shows the conflict bar for an outside write under typing, and Keep my version writes the page's text", async () => {
    const folder = notesFolder({ "Plan.md": "Plan\n" });
    app = await startWith(folder);
    const { browser } = app;
    const area = await openNote(browser, folder.id("Plan.md"));
    // The outside write must land while the typing is unsaved: when it lands first the page
    // rightly takes the outside text and there is nothing to conflict with. So the first save is
    // held back (a folder where its temporary file goes) until the outside write is on disk.
    mkdirSync(join(folder.path, "Plan.md.ntmp"));
    await typeAtEnd(app, area, " mine");
    await whenPresent(
      browser,
      ".note-pane p.note-status[role='status']",
      ".note-pane p.note-status[role='status']",
    );
    writeFileSync(join(folder.path, "Plan.md"), "Plan\nfrom another app\n");
    rmdirSync(join(folder.path, "Plan.md.ntmp"));
    await xdotool("key", "--clearmodifiers", "ctrl+s");
    const bar = await browser.$("[role='alert'].conflict-bar");
    await whenPresent(browser, "[role='alert'].conflict-bar", () => bar);
    expect(await bar.getText()).toContain("This note was changed on disk.");
    expect(fileText(folder, "Plan.md")).toBe("Plan\nfrom another app\n");
    await shot(app, "notes-conflict");
    await clickWhenUsable(
      browser,
      "//button[normalize-space()='Keep my version']",
      "//button[normalize-space()='Keep my version']",
    );
    await until("the page's text on disk", kUserWaitMs, () =>
      fileText(folder, "Plan.md") === "Plan\n mine" ? true : undefined,
    );
    expect(await bar.isExisting()).toBe(false);
  });

  it("keeps the text when a directory blocks the save, and saves it once the way is clear", async () => {
    const folder = notesFolder({ "Plan.md": "Plan\n" });
    app = await startWith(folder);
    const { browser } = app;
    const area = await openNote(browser, folder.id("Plan.md"));
    mkdirSync(join(folder.path, "Plan.md.ntmp"));
    await typeAtEnd(app, area, " kept");
    // The session's failure line (the surface's "Saved" toast is a status too).
    const status = await browser.$(".note-pane p.note-status[role='status']");
    await whenPresent(browser, ".note-pane p.note-status[role='status']", () => status);
    expect(await status.getText()).toMatch(/^Couldn't save — /);
    expect(await status.getText()).not.toMatch(/sign in/);
    expect(await editorText(browser)).toBe("Plan\n kept");
    expect(fileText(folder, "Plan.md")).toBe("Plan\n");
    await shot(app, "notes-save-blocked");

    rmdirSync(join(folder.path, "Plan.md.ntmp"));
    // The menu's Save, by its accelerator as a person presses it (the window has the focus).
    await xdotool("key", "--clearmodifiers", "ctrl+s");
    await until("the kept text on disk", kUserWaitMs, () =>
      fileText(folder, "Plan.md") === "Plan\n kept" ? true : undefined,
    );
    await whenGone(browser, ".note-pane p.note-status[role='status']", () => status);
  });

  it("renames Untitled.md after its title to a free name beside an untouched Plan.md", async () => {
    const folder = notesFolder({ "Plan.md": "the first plan\n", "Untitled.md": "" });
    app = await startWith(folder);
    const { browser } = app;
    const area = await openNote(browser, folder.id("Untitled.md"));
    await typeAtEnd(app, area, "Plan");
    await whenPresent(browser, `the editor of ${folder.id("Plan-2.md")}`, () =>
      surfaceOf(browser, folder.id("Plan-2.md")),
    );
    expect(fileText(folder, "Plan-2.md")).toBe("Plan");
    expect(fileText(folder, "Plan.md")).toBe("the first plan\n");
    expect(fileText(folder, "Untitled.md")).toBeUndefined();
    // The rename kept the note loaded: its text is still the typed one.
    expect(await editorText(browser)).toBe("Plan");
    await waitFor("Plan-2 in the list", async () =>
      (await listed(browser)).some(
        (row) => row.id === folder.id("Plan-2.md") && row.title === "Plan-2",
      ),
    );
    expect((await listed(browser)).filter((row) => row.id === folder.id("Untitled.md"))).toEqual(
      [],
    );
    await shot(app, "notes-title-follow");
  });

  it("opens a PDF of the list in the viewer, and a note after it in the note surface", async () => {
    const folder = notesFolder({ "Plan.md": "Plan\n" });
    writeFileSync(join(folder.path, "paper.pdf"), manyPagesPdf(2));
    app = await startWith(folder);
    const { browser } = app;
    await waitFor("paper.pdf in the list", async () =>
      (await listed(browser)).some((row) => row.id === folder.id("paper.pdf")),
    );
    await clickWhenUsable(
      browser,
      `nav[aria-label='Notes'] [data-doc-id="${folder.id("paper.pdf")}"]`,
      `nav[aria-label='Notes'] [data-doc-id="${folder.id("paper.pdf")}"]`,
    );
    const page = await browser.$(
      `.note-pane[data-open-id="${folder.id("paper.pdf")}"] section[aria-label="paper.pdf"] canvas`,
    );
    await whenPresent(
      browser,
      `.note-pane[data-open-id="${folder.id("paper.pdf")}"] section[aria-label="paper.pdf"] canvas`,
      () => page,
    );
    await shot(app, "notes-pdf-full-screen");
    // The viewer opens full screen inside the window, the sidebar stepped aside; Escape leaves
    // full screen and shows the PDF in the note's pane beside the list.
    await browser.keys(["Escape"]);
    await whenUsable(
      browser,
      `nav[aria-label='Notes'] [data-doc-id="${folder.id("Plan.md")}"]`,
      `nav[aria-label='Notes'] [data-doc-id="${folder.id("Plan.md")}"]`,
    );
    await whenPresent(
      browser,
      "button[aria-label='Full screen']",
      "button[aria-label='Full screen']",
    );
    await shot(app, "notes-pdf");
    const area = await openNote(browser, folder.id("Plan.md"));
    expect(await area.isExisting()).toBe(true);
    expect(await (await browser.$(`section[aria-label="paper.pdf"]`)).isExisting()).toBe(false);
    expect(await editorText(browser)).toBe("Plan\n");
  });
});
