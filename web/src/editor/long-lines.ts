// Whether the note's lines wrap. A wrapped line is one paragraph to the browser: every key typed
// in a line of a few hundred thousand characters ("[a](b) " × 40,000) laid the drawn part of it
// (CodeMirror draws up to 10,000 characters on either side of the view) out again, line breaks
// and all, for a second or more a key. Unwrapped, CodeMirror draws 2,000 characters on either
// side, by plain character counts, and the browser breaks no lines. So a note holding a line
// longer than `kWrapMaxLineChars` is shown unwrapped (the surface reads `longLines`) (it scrolls sideways); every other note
// wraps as usual. Only what is drawn changes: the text is never touched.

import { StateField, type EditorState, type Text, type Transaction } from "@codemirror/state";

export const kWrapMaxLineChars = 10_000;

/** Whether any of the lines `from` to `to` (numbers, `to` excluded) is longer than `limit`. */
function longLineIn(doc: Text, from: number, to: number, limit: number): boolean {
  for (const text of doc.iterLines(from, to)) if (text.length > limit) return true;
  return false;
}

/** Whether any line of `doc` is longer than `limit`; reads the lines as they are stored. */
export function hasLongLine(doc: Text, limit = kWrapMaxLineChars): boolean {
  return doc.length > limit && longLineIn(doc, 1, doc.lines + 1, limit);
}

/** Whether `text` (not yet in an editor) holds a line longer than `limit`. */
export function textHasLongLine(text: string, limit = kWrapMaxLineChars): boolean {
  if (text.length <= limit) return false;
  for (let from = 0; from < text.length;) {
    let end = text.indexOf("\n", from);
    if (end < 0) end = text.length;
    // A "\r\n" ends the line before its "\r".
    const length = end > from && text.charCodeAt(end - 1) === 13 ? end - from - 1 : end - from;
    if (length > limit) return true;
    from = end + 1;
  }
  return false;
}

/** Whether a change made a long line: only the lines it touched are read. */
function changeMadeLongLine(tr: Transaction): boolean {
  let found = false;
  const doc = tr.newDoc;
  tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
    found ||= longLineIn(
      doc,
      doc.lineAt(fromB).number,
      doc.lineAt(toB).number + 1,
      kWrapMaxLineChars,
    );
  });
  return found;
}

function mayEndLongLine(tr: Transaction): boolean {
  let may = false;
  tr.changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    if (toA > fromA || inserted.lines > 1) may = true;
  });
  return may;
}

/** True while the note holds a line too long to wrap. */
export const longLines = StateField.define<boolean>({
  create: (state: EditorState) => hasLongLine(state.doc),
  update(value, tr) {
    if (!tr.docChanged) return value;
    // A change can only make a long line where it wrote. It can end one only by taking text out
    // or putting a line break in; then a note that had one is read again (line lengths only).
    if (!value) return changeMadeLongLine(tr);
    return mayEndLongLine(tr) ? hasLongLine(tr.newDoc) : true;
  },
});
