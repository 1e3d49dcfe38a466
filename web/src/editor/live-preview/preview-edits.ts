// The text changes live preview makes itself: ticking a task box, choosing a code block's
// language, and where the vertical arrows land around rendered blocks.

import { EditorSelection, type EditorState, type TransactionSpec } from "@codemirror/state";
import type { SyntaxNode } from "@lezer/common";
import { treeOf } from "../syntax";
import type { BlockCandidate } from "./block-decorations";

/** The task box "[ ]" / "[x]" starting at `boxFrom` flipped: a space becomes "x", x or X a space. */
export function toggleTask(state: EditorState, boxFrom: number): TransactionSpec | null {
  const inner = state.sliceDoc(boxFrom, boxFrom + 3);
  if (!/^\[[ xX]\]$/.test(inner)) return null;
  const insert = inner[1] === " " ? "x" : " ";
  return { changes: { from: boxFrom + 1, to: boxFrom + 2, insert }, userEvent: "input.task" };
}

function fencedAt(state: EditorState, pos: number): SyntaxNode | null {
  for (let node: SyntaxNode | null = treeOf(state).resolveInner(pos, 1); node; node = node.parent)
    if (node.name === "FencedCode") return node;
  for (let node: SyntaxNode | null = treeOf(state).resolveInner(pos, -1); node; node = node.parent)
    if (node.name === "FencedCode") return node;
  return null;
}

/** Everything after the fence characters of the block around `pos` becomes `value`. */
export function setCodeLanguage(
  state: EditorState,
  pos: number,
  value: string,
): TransactionSpec | null {
  const block = fencedAt(state, pos);
  const mark = block?.getChild("CodeMark");
  if (!block || !mark) return null;
  const line = state.doc.lineAt(mark.from);
  if (state.sliceDoc(mark.to, line.to) === value) return null;
  return { changes: { from: mark.to, to: line.to, insert: value }, userEvent: "input.language" };
}

/** The code between the fences of the block around `pos`. */
export function codeOfBlock(state: EditorState, pos: number): string {
  const block = fencedAt(state, pos);
  if (!block) return "";
  const text = block.getChild("CodeText");
  return text ? state.sliceDoc(text.from, text.to) : "";
}

/**
 * Where a vertical move from `head` to `target` should land instead, or null to let it be.
 * `blocks` are the code, diagram and hidden HTML blocks drawn as widgets now; `revealed` the
 * fenced code blocks shown as text (lines of the opening and closing fence).
 */
export function verticalLanding(
  state: EditorState,
  head: number,
  target: number,
  forward: boolean,
  blocks: readonly BlockCandidate[],
  revealed: readonly { first: number; last: number; closed: boolean }[],
): number | null {
  const doc = state.doc;
  // A move that would reach into a block or past it (the view lands on its edge or beyond).
  const crossed = blocks.filter(
    (b) =>
      b.kind !== "table" &&
      (forward ? head < b.from && target >= b.from : head > b.to && target <= b.to),
  );
  const over = forward ? crossed[0] : crossed[crossed.length - 1];
  if (over) return doc.line(forward ? over.innerFirst : over.innerLast).from;
  // Landing on a fence line of a code block shown as text, from outside its code: one line further.
  const line = doc.lineAt(target).number;
  const from = doc.lineAt(head).number;
  const onFence = revealed.some(
    (b) => line !== from && (line === b.first || (b.closed && line === b.last)),
  );
  if (!onFence) return null;
  const next = forward ? line + 1 : line - 1;
  return next >= 1 && next <= doc.lines ? doc.line(next).from : null;
}

export const cursorAt = (pos: number) => ({
  selection: EditorSelection.cursor(pos),
  scrollIntoView: true,
});
