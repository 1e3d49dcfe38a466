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
