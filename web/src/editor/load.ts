// Opening a note in the one editor of a surface: the whole text replaced in one transaction that
// is marked as no edit and kept out of the undo history. A file with "\r\n" line ends keeps them.
// The file's line end is remembered beside the document rather than set as the state's line
// separator: with a separator set, a typed or pasted "\n" would stay inside a line and the file
// would come out with mixed line ends. Lines split on any line end; the text goes back to disk
// joined with the file's own.

import {
  Annotation,
  Compartment,
  Facet,
  type EditorState,
  type Extension,
  Transaction,
  type TransactionSpec,
} from "@codemirror/state";

/** Marks the page's own changes (loading a note): they are not edits to save. */
export const kLoadingNote = Annotation.define<true>();

export const lineSeparatorSlot = new Compartment();

/** The line end the open file uses on disk. */
export const fileLineBreak = Facet.define<string, string>({
  combine: (values) => values[0] ?? "\n",
});

export const separatorFor = (text: string): Extension =>
  text.includes("\r\n") ? fileLineBreak.of("\r\n") : [];

export function loadNoteTransaction(state: EditorState, text: string): TransactionSpec {
  return {
    changes: { from: 0, to: state.doc.length, insert: text },
    selection: { anchor: 0 },
    effects: lineSeparatorSlot.reconfigure(separatorFor(text)),
    annotations: [kLoadingNote.of(true), Transaction.addToHistory.of(false)],
  };
}

/** More of the note being opened, put after what is in the editor; no edit either. */
export function appendPiece(state: EditorState, text: string): TransactionSpec {
  return {
    changes: { from: state.doc.length, insert: text },
    annotations: [kLoadingNote.of(true), Transaction.addToHistory.of(false)],
  };
}

/** Whether a transaction was the user's edit rather than the page loading a note. */
export const isUserEdit = (tr: Transaction): boolean =>
  tr.docChanged && tr.annotation(kLoadingNote) !== true;

/** The note's text as it goes to disk, with the file's own line ends. */
export const noteText = (state: EditorState): string =>
  state.doc.sliceString(0, state.doc.length, state.facet(fileLineBreak));
