// How a note too large to edit opens. The editor itself copes with any length, but everything a
// key sets going (the save's copy of the whole text, its write, the comparison with what is on
// disk) grows with the note, so above one size a note opens read-only with a notice, and above a
// larger one its text is not put into the editor at all. Read-only, it is also plain text: its
// Markdown is neither parsed nor drawn. Either way the file is left as it is:
// nothing is saved for a note opened so, and the text handed back is the one that was read.

/** Up to this many characters a note is edited as usual. */
export const kEditableMaxChars = 8_000_000;
/** Above this many characters a note is not shown. */
export const kShownMaxChars = 128_000_000;

export type LargeNoteMode = "edit" | "read-only" | "refused";

export function largeNoteMode(length: number): LargeNoteMode {
  if (length > kShownMaxChars) return "refused";
  return length > kEditableMaxChars ? "read-only" : "edit";
}

export const kLargeNoteTexts = {
  "read-only":
    "This note is too large to edit here, so it is shown read-only, as plain text. Its file is left as it is.",
  refused: "This note is too large to open here. Its file is left as it is.",
} as const;

/** A read-only note is put into the editor this much at a time, the first piece at once. */
export const kLoadPieceChars = 500_000;

/**
 * A read-only note's text in the pieces it is put into the editor in: handing CodeMirror 50 MB
 * in one change held the window for seconds, while a piece at a time, each in a task of its
 * own, leaves it answering in between. Each piece but the last ends after a line end (so a
 * "\r\n" is never split); the pieces joined are the text.
 */
export function loadPieces(text: string, size = kLoadPieceChars): string[] {
  const pieces: string[] = [];
  for (let from = 0; from < text.length;) {
    let to = Math.min(text.length, from + size);
    if (to < text.length) {
      const lineEnd = text.lastIndexOf("\n", to - 1);
      if (lineEnd >= from) to = lineEnd + 1;
    }
    pieces.push(text.slice(from, to));
    from = to;
  }
  return pieces.length > 0 ? pieces : [""];
}
