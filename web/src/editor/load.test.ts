import { EditorState, Transaction } from "@codemirror/state";
import { history, undo } from "@codemirror/commands";
import { describe, expect, it } from "vitest";
import { toolbarLink, toolbarWrap } from "./commands";
import { isUserEdit, lineSeparatorSlot, loadNoteTransaction, noteText } from "./load";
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
