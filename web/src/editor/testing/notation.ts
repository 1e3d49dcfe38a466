// A note and its selections on one line for tests: "^" is a cursor, "«…»" a selected range
// (anchor at «, head at »). `show` writes a state back in the same notation.

import {
  EditorSelection,
  EditorState,
  type Extension,
  type TransactionSpec,
} from "@codemirror/state";
import { noteMarkdown } from "../markdown-language";

export function stateOf(notated: string, extensions: Extension[] = []): EditorState {
  const ranges: { anchor: number; head: number }[] = [];
  let doc = "";
  let open = -1;
  for (const ch of notated) {
    if (ch === "^") ranges.push({ anchor: doc.length, head: doc.length });
    else if (ch === "«") open = doc.length;
    else if (ch === "»") {
      ranges.push({ anchor: open, head: doc.length });
      open = -1;
    } else doc += ch;
  }
  if (ranges.length === 0) ranges.push({ anchor: 0, head: 0 });
  return EditorState.create({
    doc,
    selection: EditorSelection.create(ranges.map((r) => EditorSelection.range(r.anchor, r.head))),
    extensions: [EditorState.allowMultipleSelections.of(true), noteMarkdown(), ...extensions],
  });
}

export function show(state: EditorState): string {
  const marks: { at: number; text: string }[] = [];
  for (const range of state.selection.ranges) {
    if (range.empty) marks.push({ at: range.head, text: "^" });
    else {
      marks.push({ at: range.from, text: "«" });
      marks.push({ at: range.to, text: "»" });
    }
  }
  let doc = state.doc.toString();
  for (const mark of marks.sort((a, b) => b.at - a.at))
    doc = doc.slice(0, mark.at) + mark.text + doc.slice(mark.at);
  return doc;
}

/** Runs a command-like function; a null answer leaves the text unchanged. */
export function apply(
  notated: string,
  run: (state: EditorState) => TransactionSpec | null,
): string | null {
  const state = stateOf(notated);
  const change = run(state);
  return change ? show(state.update(change).state) : null;
}
