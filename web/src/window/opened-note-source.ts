// The export paths' view of the note the window shows: its text as the editor holds it, unsaved
// edits included, and the open note's pending save run before an export reads the files. The
// open note is the notes session's; a PDF open in the viewer is no note to export.

import { deriveTitle } from "../docmodel";
import type { OpenNoteSource } from "../export/sources";
import { parseFolderDocId } from "../base/doc-id";
import type { NotesController } from "../notes";
import type { SurfaceEditor } from "../notes";

export function openedNoteSource(notes: NotesController<SurfaceEditor>): OpenNoteSource {
  const open = () => {
    const note = notes.session.view().open;
    return note && note.kind !== "pdf" ? note : null;
  };
  return {
    openNote: () => {
      const note = open();
      if (!note) return null;
      const root = notes.store().rootFor(note.id);
      const path = parseFolderDocId(note.id)?.path ?? null;
      return {
        id: note.id,
        title: deriveTitle(notes.editor.text().slice(0, 2000)),
        location: root && path !== null ? { folder: root.path, relativePath: path } : null,
      };
    },
    currentText: () => (open() ? notes.editor.text() : ""),
    flushPendingSave: async () => {
      await notes.session.save();
    },
    focusEditor: () => notes.editor.focus(),
  };
}
