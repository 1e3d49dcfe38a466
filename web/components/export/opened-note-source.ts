// The export paths' view of the note the window shows: its text as the editor holds it, unsaved
// edits included, and the editor's own save run before an export reads the files.

import { deriveTitle } from "@/src/docmodel/title";
import type { OpenNoteSource } from "@/src/export/sources";
import type { OpenedNoteSlot } from "../editor/opened-note";

export function openedNoteSource(slot: OpenedNoteSlot): OpenNoteSource {
  const text = () => slot.surface.current?.text() ?? slot.current()?.markdown ?? "";
  return {
    openNote: () => {
      const note = slot.current();
      if (!note) return null;
      return { id: note.docId, title: deriveTitle(text().slice(0, 2000)), location: { folder: note.root.path, relativePath: note.path } };
    },
    currentText: () => (slot.current() ? text() : ""),
    flushPendingSave: async () => {
      await slot.surface.current?.confirmLeave();
    },
    focusEditor: () => slot.surface.current?.focus(),
  };
}
