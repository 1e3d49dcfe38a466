// The window's open note for the export paths until the note list and the editor join: the note
// file handed to this window (opened from outside), read as it is on disk. With no editor there
// are no unsaved edits, so the current text is the file's text and there is nothing to flush.

import { deriveTitle } from "@/src/docmodel/title";
import type { OpenNote, OpenNoteSource } from "@/src/export/sources";
import type { FolderRootRef } from "@/src/native";

export interface HandedNoteSource extends OpenNoteSource {
  /** Reads the note of the root and makes it the open note. */
  open(root: FolderRootRef, relativePath: string, docId: string): Promise<void>;
}

export function createHandedNoteSource(read: (vault: string, path: string) => Promise<{ markdown: string }>): HandedNoteSource {
  let note: OpenNote | null = null;
  let text = "";
  return {
    openNote: () => note,
    currentText: () => text,
    flushPendingSave: async () => {},
    focusEditor: () => {},
    async open(root, relativePath, docId) {
      const content = await read(root.path, relativePath);
      text = content.markdown;
      note = { id: docId, title: deriveTitle(text.slice(0, 2000)), location: { folder: root.path, relativePath } };
    },
  };
}
