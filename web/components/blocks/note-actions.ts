// The note actions the block editor asks for (the AI restructure of a large paste). Until the
// online note actions exist, the stand-in is never busy and answers that it is not available.

export interface NoteActions {
  /** Whether an action is queued, processing or waiting offline for this note. */
  busy(noteId: string | null): boolean;
  /** Runs `restructure` on the pasted range only. */
  restructure(noteId: string | null, range: { from: number; to: number; text: string }): void;
}

export const kNoNoteActions: NoteActions = {
  busy: () => false,
  restructure: () => undefined,
};
