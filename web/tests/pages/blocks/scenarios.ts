// The block editor's scenarios in a plain browser: the exported main page with no bridge, notes
// kept in the browser's own storage (`orvane4:docs`). Each engine's suite runs all of them.

import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { kPlaceholders } from "../../../src/editor/surface-prefs";
import { serveStatic, type StaticServer } from "../serve";
import { blockEditorFiles } from "./block-files";
import type { EngineDriver } from "./driver";

const shots = fileURLToPath(new URL("../../../.harness-out/shots/", import.meta.url));

export const kNoteText = [
  "# Weekly plan",
  "",
  ">   [!ORVANE-SUMMARY]   The week  in short",
  "",
  "Some *italic* words.",
  "",
  "3. third",
  "4. fourth",
  "",
  "| Left | Right |",
  "|:-----|------:|",
  "| a    |     b |",
  "",
  "Last paragraph here.",
  "",
].join("\n");

interface StoredNote {
  id: string;
  title: string;
  markdown: string;
  createdAt: number;
  updatedAt: number;
  rev: number;
}

const note = (id: string, title: string, markdown: string, updatedAt: number): StoredNote => ({
  id,
  title,
  markdown,
  createdAt: 1_700_000_000_000,
  updatedAt,
  rev: 3,
});

const kLastLine = /^Last paragraph.*$/m;

/** A note long enough to be shown in segments, its first part before the rest is read: 2000
 * parts of a heading and a paragraph. */
export const kLongNote = Array.from(
  { length: 2000 },
  (_, i) => `## Part ${i}\n\nText of part ${i}.\n`,
).join("\n");
/** The id the reader gives part `i`'s paragraph (ids count blocks from 0). */
const longParagraphId = (i: number) => "b" + String(2 * i + 1).padStart(6, "0");

export function blockScenarios(engine: string, start: () => Promise<EngineDriver>) {
  let server: StaticServer | undefined;
  let open: EngineDriver[] = [];

  beforeAll(async () => {
    mkdirSync(shots, { recursive: true });
    server = await serveStatic(fileURLToPath(new URL("../../../out", import.meta.url)));
  });
  afterEach(async () => {
    const drivers = open;
    open = [];
    const errors = (await Promise.all(drivers.map((d) => d.errors().catch(() => [])))).flat();
    await Promise.all(drivers.map((d) => d.close()));
    expect(errors).toEqual([]);
  });
  afterAll(async () => {
    await server?.close();
  });

  /** The main page with these notes stored; `hash` is the address's fragment at load. */
  async function withNotes(notes: StoredNote[], hash = ""): Promise<EngineDriver> {
    const d = await start();
    open.push(d);
    await d.goto(`${server!.origin}/index.html`);
    await d.evaluate((docs) => localStorage.setItem("orvane4:docs", JSON.stringify(docs)), notes);
    if (hash) await d.goto(`${server!.origin}/index.html?stored=1${hash}`);
    else await d.reload();
    return d;
  }
  const stored = (d: EngineDriver) =>
    d.evaluate(
      () => JSON.parse(localStorage.getItem("orvane4:docs") ?? "[]") as StoredNote[],
      null,
    );
  const markdownOf = async (d: EngineDriver, id: string) =>
    (await stored(d)).find((entry) => entry.id === id)?.markdown;
  async function openNote(d: EngineDriver, title: string) {
    await d.click(".note-row button", title);
    await d.waitFor(".block-surface .bn-editor");
  }
  /** The cursor at the end of the paragraph holding `text`. */
  /**
   * Scrolls the long note to its end until a paragraph holding `text` is drawn. The segments
   * after the first are still being read after an open, and each one read makes the surface
   * longer, so, as a person would, it is scrolled to the end again until the end is there.
   */
  async function scrollToEndUntil(d: EngineDriver, text: string) {
    await expect
      .poll(
        () =>
          d.evaluate((wanted: string) => {
            const surface = document.querySelector(".block-surface")!;
            surface.scrollTop = surface.scrollHeight;
            return Array.from(document.querySelectorAll(".bn-editor p")).some((p) =>
              (p.textContent ?? "").includes(wanted),
            );
          }, text),
        { timeout: 60_000, interval: 200 },
      )
      .toBe(true);
  }

  async function endOf(d: EngineDriver, text: string) {
    await d.click(".bn-editor p", text);
    await d.press("End");
  }

  describe(`the block editor in ${engine}`, () => {
    it("opens a note as blocks; opened and closed without edits, its record is untouched, rev included", async () => {
      const d = await withNotes([
        note("n1", "Weekly plan", kNoteText, 2000),
        note("n2", "Other", "Other text\n", 1000),
      ]);
      await openNote(d, "Weekly plan");
      expect((await d.texts('.bn-editor [data-content-type="heading"]'))[0]).toBe("Weekly plan");
      const before = await stored(d);
      // Its code came on demand: the files the desktop shell must never fetch.
      const loaded = await d.evaluate(
        () =>
          [
            ...performance.getEntriesByType("resource").map((entry) => entry.name),
            ...Array.from(
              document.querySelectorAll<HTMLScriptElement>("script[src]"),
              (script) => script.src,
            ),
            ...Array.from(
              document.querySelectorAll<HTMLLinkElement>("link[href]"),
              (link) => link.href,
            ),
          ].map((address) => new URL(address).pathname),
        null,
      );
      const editorFiles = new Set(blockEditorFiles());
      expect(loaded.filter((path) => editorFiles.has(path)).length).toBeGreaterThan(0);
      await d.screenshot(`${shots}blocks-${engine}-opened.png`);
      await openNote(d, "Other");
      await new Promise((done) => setTimeout(done, 900));
      expect(await stored(d)).toEqual(before);
    });

    it('"/h2" lists only Heading 2 and makes a heading; only that block\'s lines change', async () => {
      const d = await withNotes([note("n1", "Weekly plan", kNoteText, 2000)]);
      await openNote(d, "Weekly plan");
      await endOf(d, "Last paragraph here.");
      await d.press("Enter");
      await d.type("/h2");
      await d.waitFor(".bn-suggestion-menu-item", "Heading 2");
      await d.screenshot(`${shots}blocks-${engine}-slash.png`);
      const items = await d.texts(".bn-suggestion-menu-item");
      expect(items).toHaveLength(1);
      await d.press("Enter");
      await d.type("Next steps");
      await expect.poll(() => markdownOf(d, "n1")).toBe(kNoteText + "\n## Next steps\n");
      expect(await d.evaluate(() => localStorage.getItem("orvane4:slash-recent"), null)).toBe(
        '["heading-2"]',
      );
    });

    it("Ctrl+Shift+2 turns the cursor's block into a level-2 heading", async () => {
      const d = await withNotes([note("n1", "Weekly plan", kNoteText, 2000)]);
      await openNote(d, "Weekly plan");
      await endOf(d, "Last paragraph here.");
      await d.controlShiftDigit("2");
      await expect
        .poll(() => markdownOf(d, "n1"))
        .toBe(kNoteText.replace("Last paragraph here.", "## Last paragraph here."));
    });

    it("a block link scrolls to its block and flashes it", async () => {
      const d = await withNotes([note("n1", "Weekly plan", kNoteText, 2000)], "#b=b000006");
      await d.evaluate(() => {
        // Every flash shown, whenever it comes and goes.
        const seen: string[] = [];
        (window as unknown as { __flashes: string[] }).__flashes = seen;
        new MutationObserver((records) => {
          for (const record of records)
            for (const node of Array.from(record.addedNodes))
              if (node instanceof HTMLElement && node.classList.contains("block-flash"))
                seen.push(node.dataset.for ?? "");
        }).observe(document.body, { subtree: true, childList: true });
      }, null);
      await openNote(d, "Weekly plan");
      const flashes = () =>
        d.evaluate(() => (window as unknown as { __flashes: string[] }).__flashes, null);
      await expect
        .poll(flashes)
        .toEqual(["b000006"])
        .catch(async (error: unknown) => {
          const state = await d.evaluate(
            () => `${location.hash} ${document.querySelectorAll('[data-id="b000006"]').length}`,
            null,
          );
          throw new Error(`${String(error)}; hash and block: ${state}`);
        });
      // The flash lasts 1700 ms.
      await expect
        .poll(() => d.evaluate(() => document.querySelectorAll(".block-flash").length, null))
        .toBe(0);
    });

    it("a paste of 2000 characters or more offers the structured preview with its count", async () => {
      const d = await withNotes([note("n1", "Weekly plan", kNoteText, 2000)]);
      await openNote(d, "Weekly plan");
      await endOf(d, "Last paragraph here.");
      const pasted = "word ".repeat(500);
      await d.evaluate((text) => {
        const data = new DataTransfer();
        data.setData("text/plain", text);
        document.activeElement!.dispatchEvent(
          new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }),
        );
      }, pasted);
      await d.waitFor(
        ".large-paste-bar",
        "Pasted 2,500 characters. Preview a structured version of this paste.",
      );
      await d.screenshot(`${shots}blocks-${engine}-large-paste.png`);
      await expect.poll(() => markdownOf(d, "n1")).toContain("word word word");
      // Where the words land depends on the cursor; everything above the last paragraph stays.
      const others = (text: string) =>
        text
          .split("\n")
          .filter(
            (line) =>
              !line.includes("Last paragraph") && !line.includes("word word") && line !== "",
          );
      expect(others((await markdownOf(d, "n1"))!)).toEqual(others(kNoteText));
    });

    it("pasted hostile HTML runs nothing, and its heading loses the pasted weight", async () => {
      const d = await withNotes([note("n1", "Weekly plan", kNoteText, 2000)]);
      await openNote(d, "Weekly plan");
      await endOf(d, "Last paragraph here.");
      await d.evaluate(() => {
        const data = new DataTransfer();
        data.setData(
          "text/html",
          `<img src="missing.png" onerror="window.__pasteRan='img'"><script>window.__pasteRan='script'</script><h2 style="font-weight:700" onmouseover="window.__pasteRan='h2'">Pasted head</h2><a href="javascript:window.__pasteRan='link'">bad link</a>`,
        );
        data.setData("text/plain", "Pasted head bad link");
        document.activeElement!.dispatchEvent(
          new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }),
        );
      }, null);
      await d.waitFor('.bn-editor [data-content-type="heading"]', "Pasted head");
      await new Promise((done) => setTimeout(done, 1000));
      expect(
        await d.evaluate(
          () => (window as unknown as { __pasteRan?: string }).__pasteRan ?? null,
          null,
        ),
      ).toBeNull();
      await expect.poll(() => markdownOf(d, "n1")).toContain("## Pasted head");
      expect(await markdownOf(d, "n1")).not.toContain("javascript:");
    });

    it("typing and at once opening another note keeps the typing in the first note only", async () => {
      const d = await withNotes([
        note("n1", "Weekly plan", kNoteText, 2000),
        note("n2", "Other", "Other text\n", 1000),
      ]);
      await openNote(d, "Weekly plan");
      await endOf(d, "Last paragraph here.");
      await d.type(" Fast");
      // Well inside the editor's 180 ms wait.
      await d.click(".note-row button", "Other");
      await d.waitFor(".bn-editor p", "Other text");
      await expect
        .poll(() => markdownOf(d, "n1"))
        .toBe(kNoteText.replace("Last paragraph here.", "Last paragraph here. Fast"));
      await new Promise((done) => setTimeout(done, 800));
      expect(await markdownOf(d, "n2")).toBe("Other text\n");
    });

    it("editing one paragraph rewrites only its own lines", async () => {
      const d = await withNotes([note("n1", "Weekly plan", kNoteText, 2000)]);
      await openNote(d, "Weekly plan");
      await endOf(d, "italic");
      await d.type(" More");
      // The edited block is written by the model's writer (its italics are "_"); nothing else moves.
      await expect
        .poll(() => markdownOf(d, "n1"))
        .toBe(kNoteText.replace("Some *italic* words.", "Some _italic_ words. More"));
    });

    it("a long note is drawn a segment at a time; opened and closed it stays untouched, and an edit at its end changes only its line", async () => {
      const d = await withNotes([
        note("n1", "Long", kLongNote, 2000),
        note("n2", "Other", "Other text\n", 1000),
      ]);
      await openNote(d, "Long");
      const counts = () =>
        d.evaluate(
          () => ({
            segments: Number(
              document.querySelector(".block-surface")?.getAttribute("data-segments"),
            ),
            drawn: document.querySelectorAll(".block-segment .bn-editor").length,
          }),
          null,
        );
      // The first part is drawn first; the rest is read right after.
      await expect.poll(async () => (await counts()).segments).toBeGreaterThan(3);
      const opened = await counts();
      expect(opened.drawn).toBeLessThan(opened.segments);
      const before = await stored(d);
      // Scrolled to its end, the last segments are drawn.
      await scrollToEndUntil(d, "Text of part 1999.");
      await d.waitFor(".bn-editor p", "Text of part 1999.");
      await d.screenshot(`${shots}blocks-${engine}-long-end.png`);
      // Scrolled through from the top in steps, the editors far behind are let go.
      for (let step = 0; step <= 12; step++) {
        await d.evaluate((at) => {
          const surface = document.querySelector(".block-surface")!;
          surface.scrollTop = (surface.scrollHeight * at) / 12;
        }, step);
        await new Promise((done) => setTimeout(done, 150));
      }
      await d.waitFor(".bn-editor p", "Text of part 1999.");
      expect((await counts()).drawn).toBeLessThanOrEqual(10);
      await d.evaluate(() => (document.querySelector(".block-surface")!.scrollTop = 0), null);
      await d.waitFor(".bn-editor p", "Text of part 0.");
      await openNote(d, "Other");
      await new Promise((done) => setTimeout(done, 900));
      expect(await stored(d)).toEqual(before);
      await openNote(d, "Long");
      await scrollToEndUntil(d, "Text of part 1999.");
      await endOf(d, "Text of part 1999.");
      await d.type(" Edited");
      await expect
        .poll(() => markdownOf(d, "n1"))
        .toBe(kLongNote.replace("Text of part 1999.", "Text of part 1999. Edited"));
      // A second edit, in the first segment: both stand, nothing else moves.
      await d.evaluate(() => (document.querySelector(".block-surface")!.scrollTop = 0), null);
      await endOf(d, "Text of part 0.");
      await d.type(" Top");
      await expect
        .poll(() => markdownOf(d, "n1"))
        .toBe(
          kLongNote
            .replace("Text of part 1999.", "Text of part 1999. Edited")
            .replace("Text of part 0.", "Text of part 0. Top"),
        );
    });

    it("in a long note the arrow key crosses into the next segment, find reaches a part not yet drawn, and a block link opens its segment", async () => {
      const d = await withNotes(
        [note("n1", "Long", kLongNote, 2000)],
        `#b=${longParagraphId(180)}`,
      );
      await openNote(d, "Long");
      // The linked block's segment is drawn and its block flashed.
      await d.waitFor(".block-flash");
      expect(
        await d.evaluate(
          (id) => document.querySelector(".block-flash")?.getAttribute("data-for") === id,
          longParagraphId(180),
        ),
      ).toBe(true);
      await d.evaluate(() => (document.querySelector(".block-surface")!.scrollTop = 0), null);
      await d.waitFor('.block-segment[data-segment="0"] .bn-editor p');
      // The last line of the first segment, then the arrow down: the cursor is in the second.
      const lastOfFirst = await d.evaluate(
        () =>
          Array.from(document.querySelectorAll('.block-segment[data-segment="0"] .bn-editor p')).at(
            -1,
          )?.textContent ?? "",
        null,
      );
      expect(lastOfFirst).toMatch(/^Text of part \d+\.$/);
      await endOf(d, lastOfFirst);
      await d.press("ArrowDown");
      await d.type("Z");
      await expect.poll(() => markdownOf(d, "n1")).not.toBe(kLongNote);
      const changed = (await markdownOf(d, "n1"))!
        .split("\n")
        .filter((line, index) => line !== kLongNote.split("\n")[index]);
      expect(changed).toHaveLength(1);
      expect(changed[0]).toMatch(/^## ZPart \d+$/);
      expect(Number(/\d+/.exec(changed[0]!)![0])).toBe(Number(/\d+/.exec(lastOfFirst)![0]) + 1);
      // Find from the first segment: the match lies in a segment far below.
      await d.control("f");
      await d.waitFor(".find-bar input");
      await new Promise((done) => setTimeout(done, 100));
      await d.type("text of part 150.");
      await d.press("Enter");
      // The match found is the current one; the focus stays in the find bar.
      const current = () =>
        d.evaluate(() => {
          const range = [
            ...((CSS as unknown as { highlights: Map<string, Set<Range>> }).highlights.get(
              "orvane-find-current",
            ) ?? []),
          ][0];
          const block = range?.startContainer.parentElement?.closest("[data-id]");
          return {
            text: range?.toString() ?? "",
            block: block?.getAttribute("data-id") ?? "",
            segment: Number(
              range?.startContainer.parentElement
                ?.closest(".block-segment")
                ?.getAttribute("data-segment"),
            ),
          };
        }, null);
      await expect.poll(async () => (await current()).text).toBe("Text of part 150.");
      expect((await current()).segment).toBeGreaterThan(1);
      expect(
        await d.evaluate(() => document.activeElement?.matches(".find-bar input") ?? false, null),
      ).toBe(true);
      // Every drawn match is marked, and the marks go with the find bar.
      const marks = () =>
        d.evaluate(
          () =>
            (CSS as unknown as { highlights: Map<string, Set<Range>> }).highlights.get(
              "orvane-find",
            )?.size ?? 0,
          null,
        );
      await expect.poll(marks).toBe(1);
      await d.control("a");
      await d.type("part 15");
      await d.press("Enter");
      const drawn = await d.evaluate(
        () =>
          Array.from(
            document.querySelectorAll(".block-surface .bn-editor"),
            (editor) => (editor.textContent ?? "").toLowerCase().split("part 15").length - 1,
          ).reduce((sum, count) => sum + count, 0),
        null,
      );
      await expect.poll(marks).toBe(drawn);
      expect(drawn).toBeGreaterThan(1);
      // Enter again: the next match, the focus still in the bar, the note unchanged.
      const first = await current();
      const noteBefore = await markdownOf(d, "n1");
      await d.press("Enter");
      await expect.poll(async () => (await current()).block).not.toBe(first.block);
      expect((await current()).text.toLowerCase()).toBe("part 15");
      expect(
        await d.evaluate(() => document.activeElement?.matches(".find-bar input") ?? false, null),
      ).toBe(true);
      await new Promise((done) => setTimeout(done, 400));
      expect(await markdownOf(d, "n1")).toBe(noteBefore);
      await d.click('.find-bar button[aria-label="Close find"]');
      await expect.poll(marks).toBe(0);
    });

    it("a copy puts the program's own Markdown of the selection on the clipboard", async () => {
      const d = await withNotes([note("n1", "Weekly plan", kNoteText, 2000)]);
      await openNote(d, "Weekly plan");
      await endOf(d, "italic");
      // From the start of the italic paragraph to the end of the first list item.
      await d.evaluate(() => {
        const blocks = Array.from(
          document.querySelectorAll<HTMLElement>(".bn-editor .bn-inline-content"),
        );
        const from = blocks.find((element) => element.textContent?.startsWith("Some italic"))!;
        const to = blocks.find((element) => element.textContent === "third")!;
        const range = document.createRange();
        range.setStart(from.firstChild!, 0);
        range.setEnd(to.firstChild!, "third".length);
        const selection = window.getSelection()!;
        selection.removeAllRanges();
        selection.addRange(range);
      }, null);
      await new Promise((done) => setTimeout(done, 200));
      const copied = await d.evaluate(() => {
        const data = new DataTransfer();
        document.activeElement!.dispatchEvent(
          new ClipboardEvent("copy", { clipboardData: data, bubbles: true, cancelable: true }),
        );
        return { plain: data.getData("text/plain"), html: data.getData("text/html") };
      }, null);
      // The model's writer: "_" italics, where the library's own Markdown has "*italic*".
      expect(copied.plain).toMatch(/^Some _italic_ words\.\n\n\d\. third$/);
      expect(copied.html).toContain("italic");
    });

    it("an empty note shows the browser's own placeholder, before and after it takes the focus", async () => {
      const d = await withNotes([
        note("n1", "Weekly plan", kNoteText, 2000),
        note("n2", "Untitled", "", 3000),
      ]);
      await openNote(d, "Untitled");
      // What the page draws in the empty block (the library draws its hints the same way).
      const shown = () =>
        d.evaluate(() => {
          const content = document.querySelector(".block-surface .bn-editor .bn-block-content");
          return content ? getComputedStyle(content, "::after").content : "";
        }, null);
      const expected = JSON.stringify(kPlaceholders.browser);
      await expect.poll(shown).toBe(expected);
      await d.click(".block-surface .bn-editor .bn-block-content");
      await expect
        .poll(() => d.evaluate(() => document.activeElement?.closest(".bn-editor") !== null, null))
        .toBe(true);
      expect(await shown()).toBe(expected);
      await d.screenshot(`${shots}blocks-${engine}-placeholder.png`);
    }, 60_000);

    it("find goes on from the cursor, and Escape gives the editor the focus on the match", async () => {
      const text = "alpha one\n\nalpha two\n\nalpha three\n";
      const d = await withNotes([note("n1", "alpha one", text, 2000)]);
      await openNote(d, "alpha one");
      await endOf(d, "alpha two");
      await d.control("f");
      await expect
        .poll(() =>
          d.evaluate(() => document.activeElement?.matches(".find-bar input") ?? false, null),
        )
        .toBe(true);
      await d.type("alpha");
      await d.press("Enter");
      const current = () =>
        d.evaluate(() => {
          const range = [
            ...((CSS as unknown as { highlights: Map<string, Set<Range>> }).highlights.get(
              "orvane-find-current",
            ) ?? []),
          ][0];
          return range
            ? `${range.toString()} in ${range.startContainer.parentElement?.closest(".bn-inline-content")?.textContent ?? ""}`
            : "";
        }, null);
      // The cursor stood after the second match: the next one is the third.
      await expect.poll(current).toBe("alpha in alpha three");
      await d.press("Escape");
      await d.waitFor(".block-surface .bn-editor");
      await expect
        .poll(() =>
          d.evaluate(
            () =>
              (document.activeElement?.closest(".bn-editor")
                ? window.getSelection()?.toString()
                : null) ?? null,
            null,
          ),
        )
        .toBe("alpha");
      expect(await d.evaluate(() => document.querySelector(".find-bar") === null, null)).toBe(true);
      // Keys now reach the note: the match is typed over.
      await d.type("Z");
      await expect.poll(() => markdownOf(d, "n1")).toBe("alpha one\n\nalpha two\n\nZ three\n");
    }, 60_000);

    it('"[[" inserts a note chip, stored as "[[note:<id>|<label>]]"', async () => {
      const d = await withNotes([
        note("n1", "Weekly plan", kNoteText, 2000),
        note("n2", "Budget 2027", "Money\n", 1000),
      ]);
      await openNote(d, "Weekly plan");
      await endOf(d, "Last paragraph here.");
      await d.type(" see [[bud");
      await d.waitFor(".bn-suggestion-menu-item", "Budget 2027");
      await d.press("Enter");
      await d.waitFor(".mention-chip", "Budget 2027");
      await d.screenshot(`${shots}blocks-${engine}-mention.png`);
      await expect
        .poll(() => markdownOf(d, "n1"))
        .toContain("Last paragraph here. see [[note:n2|Budget 2027]]");
      expect((await markdownOf(d, "n1"))!.replace(kLastLine, "")).toBe(
        kNoteText.replace(kLastLine, ""),
      );
    });
  });
}
