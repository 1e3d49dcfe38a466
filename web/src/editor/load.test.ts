import { Compartment, EditorState, Transaction } from "@codemirror/state";
import { history, undo, undoDepth } from "@codemirror/commands";
import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import { describe, expect, it } from "vitest";
import { toolbarLink, toolbarWrap } from "./commands";
import {
  freshParseLoad,
  isUserEdit,
  kLoadParseChars,
  lineSeparatorSlot,
  loadNoteTransaction,
  noteText,
} from "./load";
import { noteMarkdown } from "./markdown-language";
import { apply } from "./testing/notation";

describe("loading a note into the editor", () => {
  const fresh = () => EditorState.create({ extensions: [lineSeparatorSlot.of([]), history()] });

  it("is one transaction that is not an edit and cannot be undone", () => {
    const start = fresh();
    const tr = start.update(loadNoteTransaction(start, "# Note\nbody"));
    expect(isUserEdit(tr)).toBe(false);
    expect(tr.annotation(Transaction.addToHistory)).toBe(false);
    expect(noteText(tr.state)).toBe("# Note\nbody");
    const typed = tr.state.update({ changes: { from: 0, insert: "x" } });
    expect(isUserEdit(typed)).toBe(true);
  });

  it("keeps a CRLF file's line ends through edits, and a LF file's after it", () => {
    let state = fresh();
    state = state.update(loadNoteTransaction(state, "a\r\nb\r\n")).state;
    state = state.update({ changes: { from: 1, insert: "\nnew" } }).state;
    expect(noteText(state)).toBe("a\r\nnew\r\nb\r\n");
    state = state.update(loadNoteTransaction(state, "c\nd")).state;
    expect(noteText(state)).toBe("c\nd");
    let undone = false;
    undo({ state, dispatch: () => void (undone = true) });
    expect(undone).toBe(false);
  });
});

describe("loading a note with a fresh parse", () => {
  const language = new Compartment();
  const note = (n: number) =>
    Array.from({ length: n }, (_, i) => `## Part ${i}\n\nSome *words* of part ${i}.\n`).join("\n");

  it("ends as one load does: the text, no edit, no undo step, the language back", () => {
    let state = EditorState.create({
      doc: note(10),
      extensions: [lineSeparatorSlot.of([]), history(), language.of(noteMarkdown())],
    });
    ensureSyntaxTree(state, state.doc.length, 1e9);
    state = state.update({ changes: { from: 0, insert: "typed " } }).state;
    const text = note(5_000);
    // No time bound here: what is parsed in a bounded time depends on the machine.
    const trs = freshParseLoad(state, loadNoteTransaction(state, text), language, 1e9);
    expect(trs.map(isUserEdit)).toEqual([false, false, false]);
    expect(trs.map((tr) => tr.annotation(Transaction.addToHistory))).toEqual([false, false, false]);
    const end = trs.at(-1)!.state;
    const once = state.update(loadNoteTransaction(state, text)).state;
    expect(noteText(end)).toBe(noteText(once));
    expect(language.get(end)).toBe(language.get(state));
    expect(undoDepth(end)).toBe(undoDepth(once));
    // The first screen is parsed; the rest of the note is left to the background parse.
    const tree = syntaxTree(end);
    expect(tree.length).toBeGreaterThanOrEqual(Math.min(kLoadParseChars, text.length));
    expect(tree.length).toBeLessThan(text.length);
    expect(tree.resolve(kLoadParseChars - 100, 1).name).not.toBe("Document");
  });
});

describe("the selection toolbar", () => {
  it.each([
    ["a «word» b", "**", "a «**word**» b"],
    ["a «**word**» b", "**", "a «word» b"],
    ["«**»", "**", "«******»"],
    ["«`x`»", "`", "«x»"],
  ])("wraps %j in %j as %j", (before, marker, after) => {
    expect(apply(before, toolbarWrap(marker))).toBe(after);
  });
  it.each([
    ["«https://example.com»", "[^](https://example.com)"],
    ["«docs»", "[docs](«url»)"],
    ["^", null],
  ])("links %j as %j", (before, after) => {
    expect(apply(before, toolbarLink)).toBe(after);
  });
});
