// Saving, exporting and printing a note in the real application. The note is a file of a
// connected folder, handed to a new main window (the way another window opens a file in a new
// one), which makes it that window's open note.

import { execFileSync } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { crc32, deflateSync } from "node:zlib";
import { afterEach, describe, expect, it } from "vitest";
import { connectFromSheet } from "./connect-sheet";
import {
  clickWhenUsable,
  kResultsDir,
  startApp,
  until,
  waitFor,
  watchQuietly,
  whenShown,
  whenUsable,
  xdotool,
  type RunningApp,
  kUserWaitMs,
} from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));
// The GTK dialogs show the harness nothing of their inner state (the tests run without an
// accessibility bus): after a typed path or a chosen printer, this short pause stands where no
// condition can be read. Every other step waits on the window list or the input focus.
const kGtkSettleMs = 300;
const kNoteText = "# Plan\n\nShip the export by Friday.\n\n- first step\n- second step\n";

function notesFolder(): { folder: string; out: string } {
  const parent = mkdtempSync(join(tmpdir(), "orvane-export-"));
  const folder = join(parent, "Notes");
  mkdirSync(join(folder, "Work"), { recursive: true });
  writeFileSync(join(folder, "Work/Plan.md"), kNoteText);
  const out = join(parent, "out");
  mkdirSync(out);
  return { folder, out };
}

async function visibleWindows(pid: number): Promise<string[]> {
  return (await xdotool("search", "--onlyvisible", "--pid", String(pid)).catch(() => ""))
    .split("\n")
    .filter(Boolean);
}

/** The first visible window of the app that was not there before. */
async function newWindow(running: RunningApp, before: string[], what: string): Promise<string> {
  const window = await until(what, kUserWaitMs, async () =>
    (await visibleWindows(running.appPid)).find((id) => !before.includes(id)),
  );
  await focusWindow(window);
  return window;
}

/**
 * A new window of the app titled as `parent`, the window it asks for: the app's own yes/no
 * question. Any other name is not it: the chooser's popups (its path completion) have none or
 * the program's own, and on a busy machine the search once took such a window, gone by the
 * time it was to be focused.
 */
async function question(
  running: RunningApp,
  before: string[],
  parent: string,
  what: string,
): Promise<string> {
  const title = (await xdotool("getwindowname", parent)).trim();
  const window = await until(what, kUserWaitMs, async () => {
    for (const id of await visibleWindows(running.appPid)) {
      if (before.includes(id)) continue;
      const name = await xdotool("getwindowname", id).catch(() => "");
      if (name.trim() === title) return id;
    }
    return undefined;
  });
  await focusWindow(window);
  return window;
}

const kPrintToFile = join(process.cwd(), "output.pdf");

/** Chooses "Print to File" in the open GTK print dialog and prints; answers the PDF's text. */
async function printToFile(running: RunningApp, dialog: string, shot: string): Promise<string> {
  rmSync(kPrintToFile, { force: true });
  const geometry = Object.fromEntries(
    (await xdotool("getwindowgeometry", "--shell", dialog))
      .split("\n")
      .map((line) => line.split("=")),
  );
  // The printer list's first row, "Print to File", just under the column titles.
  await xdotool("mousemove", String(Number(geometry.X) + 80), String(Number(geometry.Y) + 85));
  await xdotool("click", "1");
  await sleep(kGtkSettleMs);
  await running.screenshot(shot);
  await xdotool("key", "--clearmodifiers", "alt+p");
  await until("the printed file", 30_000, () =>
    existsSync(kPrintToFile) && readFileSync(kPrintToFile).subarray(-8).includes("EOF")
      ? true
      : undefined,
  );
  const text = execFileSync("pdftotext", [kPrintToFile, "-"], { encoding: "utf8" });
  // Kept beside the screenshots, to look at what went on paper.
  copyFileSync(kPrintToFile, join(kResultsDir, `${shot}.pdf`));
  rmSync(kPrintToFile, { force: true });
  return text;
}

async function gone(window: string, what: string) {
  await until(what, kUserWaitMs, async () =>
    (await xdotool("getwindowname", window).catch(() => "")) === "" || !(await isVisible(window))
      ? true
      : undefined,
  );
}

async function isVisible(window: string): Promise<boolean> {
  const list = (await xdotool("search", "--onlyvisible", "--name", ".").catch(() => "")).split(
    "\n",
  );
  return list.includes(window);
}

/** Types a full path into the focused save dialog's name field and accepts it. */
async function answerSaveDialog(path: string, running?: RunningApp, shot?: string) {
  await xdotool("key", "--clearmodifiers", "ctrl+a");
  await xdotool("type", "--delay", "5", path);
  await sleep(kGtkSettleMs);
  if (running && shot) await running.screenshot(shot);
  await xdotool("key", "Return");
}

/** Makes the window active and waits until it has the input focus, so keys go to it. */
async function focusWindow(window: string) {
  await waitFor(`the window ${window} to have the input focus`, async () => {
    await xdotool("windowactivate", "--sync", window).catch(() =>
      xdotool("windowfocus", "--sync", window),
    );
    // No window manager runs under Xvfb: the input focus is read, not the active window.
    return (await xdotool("getwindowfocus").catch(() => "")).trim() === window.trim();
  });
}

async function connectFolder(running: RunningApp, folder: string) {
  const { browser } = running;
  await clickWhenUsable(
    browser,
    "the roots' add menu",
    "nav[aria-label='Note roots'] button[aria-haspopup='menu']",
  );
  await clickWhenUsable(
    browser,
    "the menu item Add folder…",
    "//*[@role='menuitem' and normalize-space()='Add folder…']",
  );
  await running.chooseFolder(folder);
  await connectFromSheet(running);
  await waitFor(
    "the folder's notes in the list",
    async () => (await browser.$$("[data-doc-id]").length) > 0,
  );
}

/** Opens the note in a new main window, switches the session to it and focuses it. */
async function openInNewWindow(running: RunningApp, path: string): Promise<string> {
  const { browser } = running;
  const before = await visibleWindows(running.appPid);
  const handles = await browser.getWindowHandles();
  await browser.execute((file) => {
    const bridge = (
      window as unknown as { __ORVANE__: { invoke(c: string, a: unknown): Promise<unknown> } }
    ).__ORVANE__;
    void bridge.invoke("open_in_new_window", { path: file });
  }, path);
  const handle = await until("the new window's handle", kUserWaitMs, async () =>
    (await browser.getWindowHandles()).find((h) => !handles.includes(h)),
  );
  await browser.switchToWindow(handle);
  await until("the new window to take the file", 30_000, async () => {
    const start = await browser.execute(
      () => document.querySelector("main.app-shell")?.getAttribute("data-start") ?? null,
    );
    return start === "opened" ? true : undefined;
  });
  return newWindow(running, before, "the new main window");
}

/** A PNG of one colour, the size given. */
function solidPng(side: number, rgb: [number, number, number]): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([
    Buffer.from([0]),
    Buffer.from(Array.from({ length: side }, () => rgb).flat()),
  ]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: side }, () => row)));
  return Buffer.concat([
    Buffer.from("\x89PNG\r\n\x1a\n", "latin1"),
    chunk("IHDR", header),
    chunk("IDAT", pixels),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** The names of a zip archive's entries, read by Python's zipfile. */
const zipNames = (path: string): string[] =>
  JSON.parse(
    execFileSync(
      "python3",
      [
        "-c",
        "import json, sys, zipfile; print(json.dumps(zipfile.ZipFile(sys.argv[1]).namelist()))",
        path,
      ],
      { encoding: "utf8" },
    ),
  ) as string[];
const zipEntry = (path: string, name: string): Buffer =>
  execFileSync("python3", [
    "-c",
    "import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
    path,
    name,
  ]);

/** A quick export by its chord: the save dialog, answered with the path, until it closes. */
async function exportThroughDialog(running: RunningApp, chord: string, path: string, what: string) {
  const before = await visibleWindows(running.appPid);
  await xdotool("key", "--clearmodifiers", chord);
  const dialog = await newWindow(running, before, `the ${what} save dialog`);
  await answerSaveDialog(path);
  await gone(dialog, `the ${what} dialog to close`);
}

async function statusText(running: RunningApp): Promise<string> {
  return running.browser.execute(() => document.querySelector(".status-line")?.textContent ?? "");
}

describe("saving and exporting a note in the real application", () => {
  it("Save As proposes the note's own path, adds the extension, and asks before replacing", async () => {
    const { folder, out } = notesFolder();
    app = await startApp();
    await connectFolder(app, folder);
    const main = await openInNewWindow(app, join(folder, "Work/Plan.md"));

    // Save As Markdown (Ctrl+Shift+S): the dialog opens on the note itself, so accepting it
    // as proposed names the existing file, which the dialog then asks about itself.
    let before = await visibleWindows(app.appPid);
    await xdotool("key", "--clearmodifiers", "ctrl+shift+s");
    const dialog = await newWindow(app, before, "the Save As dialog");
    expect(await xdotool("getwindowname", dialog)).toBe("Save As");
    await app.screenshot("export-save-as-dialog");
    before = await visibleWindows(app.appPid);
    await xdotool("key", "Return");
    const gtkAsks = await newWindow(app, before, "the dialog's own replace question");
    await app.screenshot("export-save-as-proposed-exists");
    await xdotool("key", "Escape"); // keep the note
    await gone(gtkAsks, "the dialog's question to close");
    await focusWindow(dialog);

    // A name without extension: notes.md is written.
    await answerSaveDialog(join(out, "notes"), app, "export-save-as-typed");
    await gone(dialog, "the Save As dialog to close");
    await until("notes.md", kUserWaitMs, () =>
      existsSync(join(out, "notes.md")) ? true : undefined,
    );
    await until("Saved.", kUserWaitMs, async () =>
      (await statusText(app!)) === "Saved." ? true : undefined,
    );
    expect(readFileSync(join(out, "notes.md"), "utf8")).toBe(kNoteText);
    expect(readFileSync(join(folder, "Work/Plan.md"), "utf8")).toBe(kNoteText);
    await app.screenshot("export-saved");

    // Again "notes": GTK confirmed only "notes", so the app asks about notes.md; No keeps it.
    writeFileSync(join(out, "notes.md"), "keep me");
    // A second note whose name also starts with "notes": with notes.md alone the name field
    // completes the typed "notes" to "notes.md" by itself once it has listed the folder, which
    // on a busy machine comes after the typing, and the dialog then asks its own question.
    writeFileSync(join(out, "notes-kept.md"), "");
    await focusWindow(main);
    before = await visibleWindows(app.appPid);
    await xdotool("key", "--clearmodifiers", "ctrl+shift+s");
    await newWindow(app, before, "the Save As dialog again");
    before = await visibleWindows(app.appPid);
    await answerSaveDialog(join(out, "notes"));
    const asked = await question(app, before, main, "the replace question");
    await app.screenshot("export-replace-question");
    await xdotool("key", "Escape");
    await gone(asked, "the replace question to close");
    // Nothing may be written: the file is watched a while after the No.
    await watchQuietly();
    expect(readFileSync(join(out, "notes.md"), "utf8")).toBe("keep me");

    // Yes replaces it.
    await focusWindow(main);
    before = await visibleWindows(app.appPid);
    await xdotool("key", "--clearmodifiers", "ctrl+shift+s");
    await newWindow(app, before, "the Save As dialog a third time");
    before = await visibleWindows(app.appPid);
    await answerSaveDialog(join(out, "notes"));
    const yesNo = await question(app, before, main, "the replace question again");
    // "Yes" is the right half of the button row at the bottom of the question.
    const box = Object.fromEntries(
      (await xdotool("getwindowgeometry", "--shell", yesNo))
        .split("\n")
        .map((line) => line.split("=")),
    );
    await xdotool(
      "mousemove",
      String(Number(box.X) + (Number(box.WIDTH) * 3) / 4),
      String(Number(box.Y) + Number(box.HEIGHT) - 16),
    );
    await xdotool("click", "1");
    await until("notes.md replaced", kUserWaitMs, () =>
      readFileSync(join(out, "notes.md"), "utf8") === kNoteText ? true : undefined,
    );
  });

  it("exports as PDF and Word through the converter, and prints through the GTK print dialog", async () => {
    const { folder, out } = notesFolder();
    app = await startApp();
    await connectFolder(app, folder);
    const main = await openInNewWindow(app, join(folder, "Work/Plan.md"));

    // Export as PDF… (Ctrl+Alt+P): the chosen path is written unchanged.
    await exportThroughDialog(app, "ctrl+alt+p", join(out, "plan.pdf"), "PDF");
    await until("plan.pdf", 60_000, () =>
      existsSync(join(out, "plan.pdf")) &&
      statSync(join(out, "plan.pdf")).size > 0 &&
      readFileSync(join(out, "plan.pdf")).subarray(-8).includes("EOF")
        ? true
        : undefined,
    );
    const pdfText = execFileSync("pdftotext", [join(out, "plan.pdf"), "-"], { encoding: "utf8" });
    expect(pdfText).toContain("Ship the export by Friday.");
    expect(pdfText).toContain("second step");

    // Export as Word… (Ctrl+Alt+E).
    await focusWindow(main);
    await exportThroughDialog(app, "ctrl+alt+e", join(out, "plan.docx"), "Word");
    await until("plan.docx", 60_000, async () =>
      (await statusText(app!)) === "Saved." && existsSync(join(out, "plan.docx"))
        ? true
        : undefined,
    );
    const documentXml = execFileSync(
      "python3",
      [
        "-c",
        "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode())",
        join(out, "plan.docx"),
      ],
      { encoding: "utf8" },
    );
    expect(documentXml).toContain("Ship the export by Friday.");

    // Print… (Ctrl+P): the GTK print dialog, with the note alone in the printable element.
    await focusWindow(main);
    const before = await visibleWindows(app.appPid);
    await xdotool("key", "--clearmodifiers", "ctrl+p");
    const printDialog = await newWindow(app, before, "the print dialog");
    expect(await xdotool("getwindowname", printDialog)).toBe("Print");
    await app.screenshot("export-print-dialog");
    const printable = await app.browser.execute(
      () => document.querySelector("#orvane4-print main.print")?.innerHTML ?? null,
    );
    expect(printable).toContain("<h1>Plan</h1>");
    // On paper the note stands alone: none of the window's own text is printed.
    const paper = await printToFile(app, printDialog, "export-print-to-file");
    expect(paper).toContain("Ship the export by Friday.");
    expect(paper).not.toMatch(/Orvane|Notes|Work\/Plan\.md/);
  });

  it("exports a note with images: its own folder's image goes in, the rest stays text", async () => {
    const { folder, out } = notesFolder();
    const green = solidPng(48, [22, 163, 74]);
    writeFileSync(join(folder, "Work/dot.png"), green);
    const secret = join(out, "..", "secret.png");
    writeFileSync(secret, solidPng(48, [220, 38, 38]));
    writeFileSync(
      join(folder, "Work/Plan.md"),
      `# Plan\n\nShip the export by Friday.\n\n![Green dot](dot.png)\n\n![Secret by path](${secret})\n\n[the passwords](/etc/passwd)\n\n![Remote picture](https://example.com/x.png)\n\n![Missing picture](gone.png)\n`,
    );
    app = await startApp();
    await connectFolder(app, folder);
    const main = await openInNewWindow(app, join(folder, "Work/Plan.md"));

    const pdf = join(out, "plan.pdf");
    await exportThroughDialog(app, "ctrl+alt+p", pdf, "PDF");
    await until("plan.pdf and Saved.", 240_000, async () => {
      const status = await statusText(app!);
      if (status.startsWith("Couldn't")) throw new Error(`the export failed: ${status}`);
      return status === "Saved." && existsSync(pdf) ? true : undefined;
    });
    await app.screenshot("export-pdf-with-images");
    const pdfText = execFileSync("pdftotext", [pdf, "-"], { encoding: "utf8" });
    for (const shown of [
      "Ship the export by Friday.",
      "Secret by path",
      "Remote picture",
      "Missing picture",
    ])
      expect(pdfText).toContain(shown);
    // One image on paper, the note's own 48 x 48 green dot.
    const images = execFileSync("pdfimages", ["-list", pdf], { encoding: "utf8" })
      .trim()
      .split("\n")
      .slice(2);
    expect(images).toHaveLength(1);
    expect(images[0]).toMatch(/^\s*1\s+\d+\s+image\s+48\s+48\s/);
    execFileSync("pdftoppm", [
      "-png",
      "-r",
      "60",
      "-f",
      "1",
      "-l",
      "1",
      pdf,
      join(kResultsDir, "export-pdf-with-images-page"),
    ]);

    await focusWindow(main);
    const docx = join(out, "plan.docx");
    await exportThroughDialog(app, "ctrl+alt+e", docx, "Word");
    await until("plan.docx", 240_000, async () =>
      (await statusText(app!)) === "Saved." && existsSync(docx) ? true : undefined,
    );
    const media = zipNames(docx).filter((name) => name.startsWith("word/media/"));
    expect(media).toHaveLength(1);
    expect(zipEntry(docx, media[0]!).equals(green)).toBe(true);
  }, 600_000);

  it("offers only PDF in the export dialog", async () => {
    const { folder } = notesFolder();
    app = await startApp();
    await connectFolder(app, folder);
    await openInNewWindow(app, join(folder, "Work/Plan.md"));
    await xdotool("key", "--clearmodifiers", "ctrl+shift+e");
    await whenShown(app.browser, "the export dialog", "[role='dialog'][aria-label='Export notes']");
    const formats = await app.browser.execute(() =>
      Array.from(document.querySelectorAll(".export-format")).map((label) => ({
        format: label.getAttribute("data-format"),
        enabled: !(label.querySelector("input") as HTMLInputElement).disabled,
        checked: (label.querySelector("input") as HTMLInputElement).checked,
        reason: label.querySelector(".export-reason")?.textContent ?? null,
      })),
    );
    const blocked = "This build cannot write files from the dialog.";
    expect(formats).toEqual([
      { format: "markdown", enabled: false, checked: false, reason: blocked },
      { format: "word", enabled: false, checked: false, reason: blocked },
      { format: "pdf", enabled: true, checked: true, reason: null },
      { format: "html", enabled: false, checked: false, reason: blocked },
      { format: "json", enabled: false, checked: false, reason: blocked },
      { format: "obsidian", enabled: false, checked: false, reason: blocked },
    ]);
    const start = await whenUsable(app.browser, "the export's Print button", ".export-start");
    expect(await start.getText()).toBe("Print…");
    await app.screenshot("export-dialog");

    const before = await visibleWindows(app.appPid);
    await clickWhenUsable(app.browser, "the export's Print button", ".export-start");
    const printDialog = await newWindow(app, before, "the print dialog of the export");
    const paper = await printToFile(app, printDialog, "export-dialog-print");
    expect(paper).toContain("Ship the export by Friday.");
    expect(paper).not.toMatch(/Orvane|This build cannot|Work\/Plan\.md/);
    expect(
      await app.browser.execute(() => document.querySelector(".export-done")?.textContent ?? ""),
    ).toBe("Opened the print dialog — choose “Print to File” there.");
    await app.screenshot("export-dialog-done");
  });
});
