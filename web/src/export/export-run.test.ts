import { describe, expect, it } from "vitest";
import { fromMarkdown } from "../docmodel";
import { collectExportItems } from "./collector";
import { disabledReason, initialFormat } from "./dialog-rules";
import { createDocxService } from "./docx-service";
import { pdfChoiceName, runExport, type ExportRequest, type ExportRunDeps } from "./export-run";
import type { ExportFormat } from "./formats";
import type { ExportItem, ExportNoteStore } from "./sources";
import { openNoteSource } from "./testing";
import { readBack } from "./zip-readback";

const item = (id: string, title: string, markdown: string, folder: string[] = []): ExportItem => ({
  id,
  title,
  folder,
  doc: fromMarkdown(markdown),
  createdAt: 1,
  updatedAt: 2,
});

function deps(items: ExportItem[], overrides: Partial<ExportRunDeps> = {}) {
  const downloads: { name: string; type: string; data: Blob | Uint8Array | string }[] = [];
  const printed: string[] = [];
  const labels: string[] = [];
  const run: ExportRunDeps = {
    collect: async () => items,
    download: (name, type, data) => downloads.push({ name, type, data }),
    printHtml: async (html) => void printed.push(html),
    pdfChoice: "Print to File",
    account: { kind: "unconfigured" },
    docx: null,
    attachmentSource: null,
    now: () => new Date(2026, 0, 2),
    progress: (label) => labels.push(label),
    alive: () => true,
    ...overrides,
  };
  return { run, downloads, printed, labels };
}

const request = (format: ExportFormat, more: Partial<ExportRequest> = {}): ExportRequest => ({
  scope: "everything",
  format,
  subfolders: true,
  attachments: false,
  useTitles: true,
  ...more,
});

describe("an export run", () => {
  it("one note is one download under its own name", async () => {
    const t = deps([item("n1", "Plan", "# Plan\n\ntext\n", ["Work"])]);
    expect(await runExport(request("markdown"), t.run)).toEqual({
      ok: true,
      done: "Saved 1 file.",
      warnings: [],
    });
    expect(t.downloads.map((d) => [d.name, d.type])).toEqual([
      ["Plan.md", "text/markdown;charset=utf-8"],
    ]);
    expect(new TextDecoder().decode(t.downloads[0]!.data as Uint8Array)).toBe("# Plan\n\ntext\n");
    expect(t.labels).toEqual(["Collecting notes…", "Plan"]);
  });

  it("several notes are zipped under their folders, same titles told apart", async () => {
    const items = [
      item("aaaaaaaa1", "Plan", "# Plan\n", ["Work"]),
      item("bbbbbbbb2", "Plan", "# Plan 2\n", ["Work"]),
      item("c", "CON", "x\n"),
    ];
    const t = deps(items);
    expect(await runExport(request("json"), t.run)).toEqual({
      ok: true,
      done: "Saved 3 files as a zip archive.",
      warnings: [],
    });
    expect(t.downloads.map((d) => [d.name, d.type])).toEqual([
      ["orvane4-export.zip", "application/zip"],
    ]);
    const entries = await readBack(t.downloads[0]!.data as Blob);
    expect(entries.map((e) => e.name)).toEqual([
      "Work/Plan.json",
      "Work/Plan-bbbbbb.json",
      "CON-.json",
    ]);
    expect(JSON.parse(entries[2]!.text)).toEqual({ title: "CON", blocks: items[2]!.doc });
  });

  it("names files by id when titles are off", async () => {
    const t = deps([item("id-1", "Plan", "a\n"), item("id-2", "Plan", "b\n")]);
    await runExport(request("html", { useTitles: false }), t.run);
    expect((await readBack(t.downloads[0]!.data as Blob)).map((e) => e.name)).toEqual([
      "id-1.html",
      "id-2.html",
    ]);
  });

  it("PDF prints one merged document and says where to save it", async () => {
    const t = deps([item("a", "A", "# A\n"), item("b", "B", "<script>x</script>\n")]);
    expect(await runExport(request("pdf"), t.run)).toEqual({
      ok: true,
      done: "Opened the print dialog — choose “Print to File” there.",
      warnings: ["2 notes were merged into one printable document."],
    });
    expect(t.printed).toHaveLength(1);
    expect(t.printed[0]).toContain("<title>Orvane export</title>");
    expect(t.printed[0]).toContain("@page{margin:20mm}");
    expect(t.printed[0]).toContain("<h1>A</h1>");
    expect(t.printed[0]).not.toContain("<script>");
    expect(t.downloads).toEqual([]);
  });

  it("says when there is nothing to export, and stops quietly once the dialog is gone", async () => {
    expect(await runExport(request("markdown"), deps([]).run)).toEqual({
      ok: false,
      error: "There is nothing to export in this scope.",
    });
    const gone = deps([item("a", "A", "x\n")], { alive: () => false });
    expect(await runExport(request("markdown"), gone.run)).toEqual({ ok: "stopped" });
    expect(gone.downloads).toEqual([]);
  });

  it("Word goes to the service with the token and reports its warnings once", async () => {
    const sent: { url: string; init: RequestInit }[] = [];
    const fetch = (async (url: string, init: RequestInit) => {
      sent.push({ url, init });
      return new Response(new Uint8Array([80, 75]), {
        headers: {
          "x-export-warnings": encodeURIComponent(JSON.stringify(["Images became placeholders."])),
        },
      });
    }) as unknown as typeof globalThis.fetch;
    const docx = createDocxService({ fetch, serviceUrl: (path) => "https://service.test" + path });
    const t = deps([item("a", "A", "x\n"), item("b", "B", "y\n")], {
      account: { kind: "signed-in", accessToken: "tok" },
      docx,
    });
    expect(await runExport(request("word"), t.run)).toEqual({
      ok: true,
      done: "Saved 2 files as a zip archive.",
      warnings: ["Images became placeholders."],
    });
    expect(sent[0]!.url).toBe("https://service.test/api/export/docx");
    expect(sent[0]!.init.headers).toEqual({
      "content-type": "application/json",
      authorization: "Bearer tok",
    });
    expect(JSON.parse(String(sent[0]!.init.body))).toEqual({
      blocks: fromMarkdown("x\n"),
      title: "A",
    });
  });

  it.each([
    [{ detail: "too large", code: "big" }, 413, "Word export failed (too large)"],
    [{ code: "rate_limited" }, 429, "Word export failed (rate_limited)"],
    [null, 502, "Word export failed (502)"],
  ])("a refused Word export says why: %j", async (body, status, error) => {
    const fetch = (async () =>
      new Response(body ? JSON.stringify(body) : "bad gateway", {
        status,
      })) as unknown as typeof globalThis.fetch;
    const docx = createDocxService({ fetch, serviceUrl: (path) => path });
    const t = deps([item("a", "A", "x\n")], {
      account: { kind: "signed-in", accessToken: "tok" },
      docx,
    });
    expect(await runExport(request("word"), t.run)).toEqual({ ok: false, error });
  });

  it("adds fetched attachments and counts the unreadable ones", async () => {
    const attachmentSource = {
      fetch: async (id: string) =>
        id === "a1"
          ? { ok: true as const, name: "pic.png", bytes: new Uint8Array([1, 2, 3]) }
          : { ok: false as const, error: "404" },
    };
    const note = item("n", "N", "");
    note.doc.blocks = [
      { id: "i", type: "image", props: { attachmentId: "a1", name: "pic.png" } },
      { id: "f", type: "file", props: { attachmentId: "a2", name: "f.pdf" } },
    ];
    const t = deps([note], { attachmentSource });
    const outcome = await runExport(request("markdown", { attachments: true }), t.run);
    expect(outcome).toEqual({
      ok: true,
      done: "Saved 2 files as a zip archive.",
      warnings: ["1 attachment(s) could not be read and were skipped."],
    });
    expect((await readBack(t.downloads[0]!.data as Blob)).map((e) => e.name)).toEqual([
      "N.md",
      "attachments/pic.png",
    ]);
  });
});

describe("the dialog's rules", () => {
  const desktop = { desktop: true, account: { kind: "unconfigured" as const } };
  it.each([
    ["markdown", desktop, "This build cannot write files from the dialog."],
    ["word", desktop, "This build cannot write files from the dialog."],
    ["obsidian", desktop, "This build cannot write files from the dialog."],
    ["pdf", desktop, null],
    ["markdown", { desktop: false, account: { kind: "checking" } }, null],
    ["word", { desktop: false, account: { kind: "checking" } }, "Checking your session…"],
    [
      "word",
      { desktop: false, account: { kind: "unconfigured" } },
      "Word export needs the cloud service, which is not configured here.",
    ],
    [
      "word",
      { desktop: false, account: { kind: "signed-out" } },
      "Sign in to export Word documents.",
    ],
    ["word", { desktop: false, account: { kind: "signed-in", accessToken: "t" } }, null],
  ] as const)("%s in %j: %s", (format, context, reason) => {
    expect(disabledReason(format, context)).toBe(reason);
  });

  it("starts where it can run", () => {
    expect(initialFormat(undefined, desktop)).toBe("pdf");
    expect(initialFormat(undefined, { desktop: false, account: { kind: "checking" } })).toBe(
      "markdown",
    );
    expect(initialFormat("obsidian", { desktop: false, account: { kind: "checking" } })).toBe(
      "obsidian",
    );
  });

  it("names the PDF choice of the print dialog", () => {
    expect(pdfChoiceName("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15")).toBe(
      "Print to File",
    );
    expect(pdfChoiceName("Mozilla/5.0 (Windows NT 10.0; Win64; x64)")).toBe("Save as PDF");
  });
});

describe("the collector", () => {
  const store = (
    notes: { id: string; markdown: string; deleted?: boolean }[],
  ): ExportNoteStore => ({
    listNotes: async () =>
      notes.map((n) => ({ ...n, title: n.id.toUpperCase(), createdAt: 1, updatedAt: 2, rev: 1 })),
    folderOf: (id) => (id === "b" ? ["Work"] : []),
  });

  it("flushes first, leaves deleted notes out and uses the editor's text for the open note", async () => {
    const note = openNoteSource("# Edited\n", { id: "a", title: "A", location: null });
    const items = await collectExportItems("everything", true, {
      note,
      store: store([
        { id: "a", markdown: "# Saved\n" },
        { id: "b", markdown: "b\n" },
        { id: "c", markdown: "c\n", deleted: true },
      ]),
      fromMarkdown,
    });
    expect(note.flushed).toBe(1);
    expect(items.map((i) => [i.id, i.folder, i.doc.blocks[0]!.content])).toEqual([
      ["a", [], [{ type: "text", text: "Edited" }]],
      ["b", ["Work"], [{ type: "text", text: "b" }]],
    ]);
  });

  it("the note scope takes the open note alone; an unsaved one comes first", async () => {
    const held = openNoteSource("x\n", { id: "b", title: "B", location: null });
    expect(
      (
        await collectExportItems("note", true, {
          note: held,
          store: store([
            { id: "a", markdown: "a" },
            { id: "b", markdown: "b" },
          ]),
          fromMarkdown,
        })
      ).map((i) => i.id),
    ).toEqual(["b"]);
    const unsaved = openNoteSource("new text\n", { id: null, title: "New", location: null });
    expect(
      (
        await collectExportItems("everything", true, {
          note: unsaved,
          store: store([{ id: "a", markdown: "a" }]),
          fromMarkdown,
        })
      ).map((i) => [i.id, i.title]),
    ).toEqual([
      ["unsaved", "New"],
      ["a", "A"],
    ]);
    const blank = openNoteSource("  \n", { id: null, title: "New", location: null });
    expect(
      await collectExportItems("note", true, { note: blank, store: null, fromMarkdown }),
    ).toEqual([]);
  });
});
