import { describe, expect, it } from "vitest";
import { importPipeline } from "../docmodel";
import {
  createPlainPasteArm,
  isAppBlankName,
  kPasteTexts,
  pasteIntoEmptyNote,
  plainPasteText,
  type EmptyNotePasteDeps,
} from "./paste";

const { normalizeNow } = await importPipeline();

function recorder(
  normalize: EmptyNotePasteDeps["normalize"] = (text, options) => normalizeNow(text, options),
) {
  const log: string[] = [];
  const deps: EmptyNotePasteDeps = {
    normalize,
    createNote: async (markdown) => void log.push(`create ${markdown}`),
    removeEmptyNote: async () => void log.push("remove"),
    fillNote: async (markdown) => void log.push(`fill ${markdown}`),
  };
  return { log, deps };
}

describe("pasting", () => {
  it.each([
    ["a\r\nb\rc\n", "a\nb\nc\n"],
    ["\r\n\r\n", "\n\n"],
    ["plain", "plain"],
  ])("plain text %j becomes %j", (text, pasted) => {
    expect(plainPasteText(text)).toBe(pasted);
  });

  it.each([
    ["Untitled.md", true],
    ["notes/Untitled-12.md", true],
    [null, true],
    ["TODO.md", false],
    ["Untitled notes.md", false],
    ["Untitled-.md", false],
    ["untitled.md", false],
  ])("the name %j counts as app-made blank: %s", (path, blank) => {
    expect(isAppBlankName(path)).toBe(blank);
  });

  it("turns pasted HTML into a new note with headings from level 1 and removes the app's blank note", async () => {
    const { log, deps } = recorder();
    const outcome = await pasteIntoEmptyNote(
      { html: "<h3>Trip</h3><p>Day one</p><h5>Food</h5>", text: "Trip" },
      "Untitled-2.md",
      deps,
    );
    expect(outcome).toEqual({ ok: true, into: "new-note" });
    expect(log).toEqual(["create # Trip\n\nDay one\n\n## Food\n", "remove"]);
  });

  it("writes into an empty file the user named, and never removes it", async () => {
    const { log, deps } = recorder();
    expect(await pasteIntoEmptyNote({ html: "", text: "### a\r\n\r\nb" }, "TODO.md", deps)).toEqual(
      { ok: true, into: "same-file" },
    );
    expect(log).toEqual(["fill # a\n\nb\n"]);
  });

  it("makes the note without removing anything when the tab had no file yet", async () => {
    const { log, deps } = recorder();
    await pasteIntoEmptyNote({ html: "  ", text: "plain words" }, null, deps);
    expect(log).toEqual(["create plain words\n"]);
  });

  it("reads hostile HTML as a tree: no script text and no handler reach the note", async () => {
    const { log, deps } = recorder();
    const html =
      '<img src="x" onerror="globalThis.__ran = 1"><script>globalThis.__ran = 2</script><p>kept</p>';
    await pasteIntoEmptyNote({ html, text: "" }, null, deps);
    expect((globalThis as { __ran?: number }).__ran).toBeUndefined();
    expect(log).toHaveLength(1);
    expect(log[0]).toContain("kept");
    expect(log[0]).not.toMatch(/onerror|__ran|<script/);
  });

  it("says so when normalising fails, and changes nothing", async () => {
    const { log, deps } = recorder(async () => {
      throw new Error("chunk load failed");
    });
    expect(await pasteIntoEmptyNote({ html: "<p>x</p>", text: "x" }, "Untitled.md", deps)).toEqual({
      ok: false,
      message: kPasteTexts.failed,
    });
    expect(log).toEqual([]);
  });

  it("arms plain paste for 500 ms, once", () => {
    const timers: (() => void)[] = [];
    const arm = createPlainPasteArm({ after: (_ms, action) => (timers.push(action), () => {}) });
    arm.arm();
    expect(arm.take()).toBe(true);
    expect(arm.take()).toBe(false);
    arm.arm();
    timers.at(-1)!();
    expect(arm.take()).toBe(false);
  });
});
