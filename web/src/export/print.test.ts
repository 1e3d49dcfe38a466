// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { blockDocumentHtml } from "./block-html";
import { createDocumentPrinter, createPrinter, kPrintElementId } from "./print";
import { openNoteSource, recordingStatus } from "./testing";

// The test DOM loads no images; here they stay pending, as one from a dead address does.
Object.defineProperty(HTMLImageElement.prototype, "complete", {
  configurable: true,
  get: () => false,
});

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = '<div id="app">app</div>';
});
afterEach(() => vi.useRealTimers());

function setup(html: string, { desktop = true, nativeFails = false } = {}) {
  const note = openNoteSource("# Note\n");
  const status = recordingStatus();
  const events: string[] = [];
  const print = createPrinter({
    desktop: () => desktop,
    note,
    toHtml: async (_markdown, options) => {
      events.push(`toHtml breaks=${options.breaks}`);
      return html;
    },
    document,
    printNative: async () => {
      events.push(
        `native print with ${document.querySelectorAll("#" + kPrintElementId).length} element`,
      );
      if (nativeFails) throw "the webview is gone";
    },
    printPage: () =>
      events.push(
        `page print with ${document.querySelectorAll("#" + kPrintElementId).length} element`,
      ),
    status,
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  });
  return { note, status, events, print };
}

describe("printing the open note", () => {
  it("waits at most 3 s for an image that never loads", async () => {
    const t = setup('<p>text</p><img src="attachment://never">');
    const done = t.print();
    await vi.advanceTimersByTimeAsync(2_999);
    expect(t.events).toEqual(["toHtml breaks=true"]);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(t.events).toEqual(["toHtml breaks=true", "native print with 1 element"]);
    const holder = document.getElementById(kPrintElementId)!;
    expect(holder.parentElement).toBe(document.body);
    expect(document.body.lastElementChild).toBe(holder);
    expect(holder.innerHTML).toBe(
      '<main class="print"><p>text</p><img src="attachment://never"></main>',
    );
    expect(t.note.focused).toBe(1);
  });

  it("prints once every image has settled, before the 3 s", async () => {
    const t = setup('<img src="a.png"><img src="b.png">');
    const done = t.print();
    await vi.advanceTimersByTimeAsync(0);
    const [a, b] = Array.from(document.querySelectorAll(`#${kPrintElementId} img`));
    a!.dispatchEvent(new Event("load"));
    await vi.advanceTimersByTimeAsync(10);
    expect(t.events).toHaveLength(1);
    b!.dispatchEvent(new Event("error"));
    await vi.advanceTimersByTimeAsync(0);
    await done;
    expect(t.events).toEqual(["toHtml breaks=true", "native print with 1 element"]);
  });

  it("a second print replaces the element", async () => {
    const t = setup("<p>one</p>");
    await t.print();
    await t.print();
    expect(document.querySelectorAll(`#${kPrintElementId}`)).toHaveLength(1);
    expect(t.events.filter((e) => e.startsWith("native"))).toEqual([
      "native print with 1 element",
      "native print with 1 element",
    ]);
  });

  it("in a browser prints the page and removes the element", async () => {
    const t = setup("<p>one</p>", { desktop: false });
    await t.print();
    expect(t.events).toEqual(["toHtml breaks=true", "page print with 1 element"]);
    expect(document.getElementById(kPrintElementId)).toBeNull();
    expect(document.getElementById("app")).not.toBeNull();
    expect(t.note.focused).toBe(1);
  });

  it("a native failure is worded for printing and focus still returns", async () => {
    const t = setup("<p>one</p>", { nativeFails: true });
    await t.print();
    expect(t.status.shown.map((s) => s.text)).toEqual([
      "Couldn't print — something went wrong. Try again.",
    ]);
    expect(t.note.focused).toBe(1);
  });
});

describe("printing a whole document in the shell", () => {
  it("moves its body into the print element with its style for print only", async () => {
    const printed: string[] = [];
    const printDocument = createDocumentPrinter({
      document,
      printNative: async () =>
        void printed.push(document.getElementById(kPrintElementId)!.innerHTML),
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    });
    document.body.insertAdjacentHTML(
      "beforeend",
      `<div id="${kPrintElementId}">an older print</div>`,
    );
    await printDocument(
      blockDocumentHtml(
        [{ id: "1", type: "paragraph", content: [{ type: "text", text: "<b>x</b>" }] }],
        "T",
        { print: true },
      ),
    );
    expect(document.querySelectorAll(`#${kPrintElementId}`)).toHaveLength(1);
    expect(printed).toHaveLength(1);
    expect(printed[0]).toMatch(
      /^<style>@media print \{\n+:root\{color-scheme:light dark\}[\s\S]*@page\{margin:20mm\}[\s\S]*\n+\}<\/style><div class="export-document">\n<p>&lt;b&gt;x&lt;\/b&gt;<\/p>\n+<\/div>$/,
    );
    expect(document.getElementById("app")).not.toBeNull();
  });
});
