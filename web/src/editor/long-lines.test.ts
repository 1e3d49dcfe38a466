import { EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { hasLongLine, kWrapMaxLineChars, longLines, textHasLongLine } from "./long-lines";

const long = "[a](b) ".repeat(Math.ceil(kWrapMaxLineChars / 7) + 1);
const stateOf = (text: string) => EditorState.create({ doc: text, extensions: longLines });

describe("lines too long to wrap", () => {
  it.each([
    ["an empty note", "", false],
    ["ordinary paragraphs", "# Plan\n\nSome text.\n".repeat(5_000), false],
    ["a line exactly at the limit", "x".repeat(kWrapMaxLineChars), false],
    ["one character over", "x".repeat(kWrapMaxLineChars + 1), true],
    ["lines at the limit", `${"x".repeat(kWrapMaxLineChars)}\n`.repeat(3), false],
    ["a line of links between short ones", `a\n${long}\nb`, true],
    ["nested brackets", `${"[".repeat(200_000)}x${"]".repeat(200_000)}`, true],
  ])("%s", (_name, text, expected) => {
    expect(hasLongLine(stateOf(text).doc)).toBe(expected);
    expect(stateOf(text).field(longLines)).toBe(expected);
    // The text before it goes into an editor: the same answer, line breaks of every kind.
    expect(textHasLongLine(text)).toBe(expected);
    expect(textHasLongLine(text.replaceAll("\n", "\r\n"))).toBe(expected);
  });

  it("follows edits: typing makes one, a line break or a deletion ends it", () => {
    const limit = "x".repeat(kWrapMaxLineChars);
    let state = stateOf(`${limit}\nshort`);
    expect(state.field(longLines)).toBe(false);
    state = state.update({ changes: { from: 3, insert: "y" } }).state;
    expect(state.field(longLines)).toBe(true);
    // More typing keeps it.
    state = state.update({ changes: { from: 10, insert: "zz" } }).state;
    expect(state.field(longLines)).toBe(true);
    // A line break in its middle ends it.
    const split = state.update({ changes: { from: 5_000, insert: "\n" } }).state;
    expect(split.field(longLines)).toBe(false);
    // Taking characters out ends it too.
    const cut = state.update({ changes: { from: 0, to: 10 } }).state;
    expect(cut.field(longLines)).toBe(false);
    // A paste of a long line into a short note makes one.
    const pasted = stateOf("short").update({ changes: { from: 5, insert: long } }).state;
    expect(pasted.field(longLines)).toBe(true);
  });
});
