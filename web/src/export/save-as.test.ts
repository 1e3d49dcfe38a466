import { describe, expect, it } from "vitest";
import { createDialogs, createInvokeNative, createInvokePlugin } from "../native";
import { buildFakeBridge, type FakeAnswer } from "../native/testing/fake-bridge";
import { createSaveAs } from "./save-as";
import { openNoteSource, recordingDownloads, recordingStatus } from "./testing";

const kPlan = {
  id: "fr:r1/Work/Plan.md",
  title: "Plan",
  location: { folder: "/home/u/Notes", relativePath: "Work/Plan.md" },
};

function setup(
  text: string,
  answers: Record<string, FakeAnswer | FakeAnswer[]>,
  { desktop = true } = {},
) {
  const { bridge, control } = buildFakeBridge({ windowLabel: "main", answers });
  const invoke = createInvokeNative(() => bridge);
  const dialogs = createDialogs({
    invokePlugin: createInvokePlugin(() => bridge),
    isNativeShell: () => desktop,
    browser: () => undefined,
  });
  const status = recordingStatus();
  const busy: boolean[] = [];
  const download = recordingDownloads();
  const saveAs = createSaveAs({
    desktop: () => desktop,
    note: openNoteSource(text, kPlan),
    invoke,
    saveFileDialog: dialogs.saveFileDialog,
    confirmPrompt: dialogs.confirmPrompt,
    status,
    busy: (on) => busy.push(on),
    download,
    toHtml: async (markdown, options) =>
      `<p data-breaks="${options.breaks}">${markdown.length}</p>`,
  });
  const calls = (command: string) =>
    control.calls
      .filter((call) => call.command === command)
      .map((call) => call.args as Record<string, unknown>);
  const savedText = () => {
    const [save] = calls("save_file");
    return save ? new TextDecoder().decode(new Uint8Array(save.bytes as number[])) : undefined;
  };
  return { control, status, busy, download, saveAs, calls, savedText };
}

describe("Save As in the desktop shell", () => {
  it("asks with one filter and the note's own path, and writes nothing on cancel", async () => {
    const t = setup("# Plan\n", { "plugin:dialog|save": { value: null } });
    await t.saveAs.saveAs("md");
    expect(t.calls("plugin:dialog|save")).toEqual([
      {
        options: {
          title: "Save As",
          defaultPath: "/home/u/Notes/Work/Plan.md",
          filters: [{ name: "Markdown", extensions: ["md"] }],
        },
      },
    ]);
    expect(t.calls("save_file")).toEqual([]);
    expect(t.status.shown).toEqual([]);
    expect(t.busy).toEqual([]);
  });

  it.each([
    ["md", "# Plan\n**bold** and _it_ — ü\n"],
    ["txt", "# Plan\n**bold** and _it_ — ü\n"],
  ] as const)("%s saves the text's UTF-8 with its markup", async (format, text) => {
    const t = setup(text, {
      "plugin:dialog|save": { value: `/out/x.${format === "md" ? "md" : "txt"}` },
      save_file: { value: null },
    });
    await t.saveAs.saveAs(format);
    const [save] = t.calls("save_file");
    expect(save!.path).toBe(`/out/x.${format}`);
    expect(Array.isArray(save!.bytes)).toBe(true);
    expect(JSON.parse(JSON.stringify(save!.bytes))).toEqual(
      Array.from(new TextEncoder().encode(text)),
    );
    expect(t.status.shown.map((s) => s.text)).toEqual(["Saved."]);
    expect(t.busy).toEqual([true, false]);
  });

  it("json is the title and the text indented by 2", async () => {
    const t = setup("# Plan\nbody", {
      "plugin:dialog|save": { value: "/out/p.json" },
      save_file: { value: null },
    });
    await t.saveAs.saveAs("json");
    expect(t.savedText()).toBe('{\n  "title": "Plan",\n  "markdown": "# Plan\\nbody"\n}');
  });

  it("html is the titled page around the rendered text", async () => {
    const t = setup("# A <b> & 'q'\n", {
      "plugin:dialog|save": { value: "/out/p.html" },
      save_file: { value: null },
    });
    await t.saveAs.saveAs("html");
    expect(t.savedText()).toBe(
      '<!doctype html><meta charset="utf-8"><title>A b &amp; &#39;q&#39;</title>\n<p data-breaks="true">14</p>\n',
    );
  });

  it("word and pdf save what convert_to answered", async () => {
    const t = setup("# Plan\n", {
      "plugin:dialog|save": { value: "/out/p.docx" },
      convert_to: { value: [80, 75, 3, 4] },
      save_file: { value: null },
    });
    await t.saveAs.saveAs("word");
    expect(t.calls("convert_to")).toEqual([
      { markdown: "# Plan\n", target: "word", vault: "/home/u/Notes", path: "Work/Plan.md" },
    ]);
    expect(t.calls("save_file")).toEqual([{ path: "/out/p.docx", bytes: [80, 75, 3, 4] }]);
  });

  describe("a name the dialog did not confirm", () => {
    const question = "“notes.md” already exists. Replace it?";
    it.each([
      ["an existing file, and no", { error: "not a folder" }, "No", false, true],
      ["an existing file, and yes", { error: "not a folder" }, "Yes", true, true],
      [
        "a missing file",
        { error: "No such file or directory (os error 2)" },
        undefined,
        true,
        false,
      ],
      [
        "a folder of that name",
        { value: { path: "/out/notes.md", comparisonKey: "/out/notes.md" } },
        "No",
        false,
        true,
      ],
      [
        "a probe that fails otherwise",
        { error: "Permission denied (os error 13)" },
        "No",
        false,
        true,
      ],
    ] as const)("%s", async (_, probe, answer, saved, asked) => {
      const t = setup("x", {
        "plugin:dialog|save": { value: "/out/notes" },
        vault_canonical_path: probe,
        "plugin:dialog|message": { value: answer ?? "No" },
        save_file: { value: null },
      });
      await t.saveAs.saveAs("md");
      expect(t.calls("vault_canonical_path")).toEqual([{ vault: "/out/notes.md" }]);
      expect(t.calls("plugin:dialog|message").map((c) => c.message)).toEqual(
        asked ? [question] : [],
      );
      expect(t.calls("save_file").map((c) => c.path)).toEqual(saved ? ["/out/notes.md"] : []);
      expect(t.status.shown.map((s) => s.text)).toEqual(saved ? ["Saved."] : []);
    });

    it("is not probed when the dialog answered the full name", async () => {
      const t = setup("x", {
        "plugin:dialog|save": { value: "/out/notes.MD" },
        save_file: { value: null },
      });
      await t.saveAs.saveAs("md");
      expect(t.calls("vault_canonical_path")).toEqual([]);
      expect(t.calls("save_file").map((c) => c.path)).toEqual(["/out/notes.MD"]);
    });
  });

  it("a failed write is worded for saving and clears the busy mark", async () => {
    const t = setup("x", {
      "plugin:dialog|save": { value: "/ro/x.md" },
      save_file: { error: "write failed: Read-only file system (os error 30)" },
    });
    await t.saveAs.saveAs("md");
    expect(t.status.shown.map((s) => s.text)).toEqual([
      "Couldn't save — something went wrong. Try again.",
    ]);
    expect(t.busy).toEqual([true, false]);
  });
});

describe("quick export in the desktop shell", () => {
  it("an empty note stops before any dialog", async () => {
    const t = setup(" \n\t", {});
    await t.saveAs.quickExport("word");
    expect(t.control.calls).toEqual([]);
    expect(t.status.shown.map((s) => s.text)).toEqual(["Nothing to export yet — start writing."]);
  });

  it.each([
    ["word", "Word document", "docx", "word"],
    ["pdf", "PDF", "pdf", "pdf"],
  ] as const)(
    "%s writes the confirmed path unchanged",
    async (format, filter, extension, target) => {
      const t = setup("# Plan\n", {
        "plugin:dialog|save": { value: "/out/report" },
        convert_to: { value: [1, 2] },
        save_file: { value: null },
      });
      await t.saveAs.quickExport(format);
      expect(t.calls("plugin:dialog|save")).toEqual([
        {
          options: {
            defaultPath: `/home/u/Notes/Work/Plan.${extension}`,
            filters: [{ name: filter, extensions: [extension] }],
          },
        },
      ]);
      expect(t.calls("convert_to")).toEqual([
        { markdown: "# Plan\n", target, vault: "/home/u/Notes", path: "Work/Plan.md" },
      ]);
      expect(t.calls("vault_canonical_path")).toEqual([]);
      expect(t.calls("save_file")).toEqual([{ path: "/out/report", bytes: [1, 2] }]);
    },
  );

  // The converter's own "not found" is about its input, never about the note being removed.
  it.each([
    [
      "quickExport",
      "pdf",
      "pandoc exited with Some(43): Error producing PDF.\nerror: file not found (searched at /tmp/w/gone.png)",
      "Couldn't export — this note couldn't be converted to PDF.",
    ],
    [
      "quickExport",
      "word",
      "sidecar pandoc not found: No such file or directory (os error 2)",
      "Couldn't export — this note couldn't be converted to Word.",
    ],
    [
      "saveAs",
      "pdf",
      "spawn pandoc failed: Permission denied (os error 13)",
      "Couldn't save — this note couldn't be converted to PDF.",
    ],
  ] as const)(
    "a failed conversion (%s %s) says the note couldn't be converted",
    async (path, format, error, shown) => {
      const t = setup("# Plan\n", {
        "plugin:dialog|save": { value: `/out/r.${format === "word" ? "docx" : "pdf"}` },
        convert_to: { error },
      });
      await t.saveAs[path](format);
      expect(t.status.shown.map((s) => s.text)).toEqual([shown]);
      expect(t.calls("save_file")).toEqual([]);
      expect(t.busy).toEqual([true, false]);
    },
  );

  it("a note outside every folder root names no folder to the converter", async () => {
    const { bridge, control } = buildFakeBridge({
      windowLabel: "main",
      answers: {
        "plugin:dialog|save": { value: "/out/r.pdf" },
        convert_to: { value: [1] },
        save_file: { value: null },
      },
    });
    const dialogs = createDialogs({
      invokePlugin: createInvokePlugin(() => bridge),
      isNativeShell: () => true,
      browser: () => undefined,
    });
    const saveAs = createSaveAs({
      desktop: () => true,
      note: openNoteSource("# Plan\n", { id: "n1", title: "Plan", location: null }),
      invoke: createInvokeNative(() => bridge),
      saveFileDialog: dialogs.saveFileDialog,
      confirmPrompt: dialogs.confirmPrompt,
      status: recordingStatus(),
      busy: () => {},
      download: recordingDownloads(),
      toHtml: async () => "",
    });
    await saveAs.quickExport("pdf");
    expect(
      control.calls.filter((call) => call.command === "convert_to").map((call) => call.args),
    ).toEqual([{ markdown: "# Plan\n", target: "pdf" }]);
  });
});

describe("in a browser", () => {
  it.each([
    ["md", "Plan.md", "text/markdown;charset=utf-8"],
    ["txt", "Plan.txt", "text/plain;charset=utf-8"],
    ["html", "Plan.html", "text/html;charset=utf-8"],
    ["json", "Plan.json", "application/json;charset=utf-8"],
  ] as const)("save as %s downloads %s", async (format, name, type) => {
    const t = setup("# Plan\n", {}, { desktop: false });
    await t.saveAs.saveAs(format);
    expect(t.download.files.map((f) => [f.name, f.type])).toEqual([[name, type]]);
    expect(t.control.calls).toEqual([]);
  });

  it.each(["word", "pdf"] as const)(
    "%s shows the desktop hint with a Markdown export",
    async (format) => {
      const t = setup("# Plan\n", {}, { desktop: false });
      await t.saveAs.saveAs(format);
      expect(t.status.shown).toEqual([
        {
          text: "Word and PDF aren't available here.",
          holdMs: 12_000,
          action: "Export Markdown",
          after: "— it opens in Word, Pages, or any converter.",
        },
      ]);
      expect(t.download.files).toEqual([]);
    },
  );

  it("the Markdown quick export of an empty note downloads nothing", async () => {
    const t = setup("", {}, { desktop: false });
    await t.saveAs.quickExport("md");
    expect(t.download.files).toEqual([]);
    expect(t.status.shown.map((s) => s.text)).toEqual(["Nothing to export yet — start writing."]);
  });
});
