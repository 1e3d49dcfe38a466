// The export dialog's notes over the window's stores: the listing names them, and each note's
// text is read for the export (a folder's listing carries no bodies). Only notes are exported;
// PDFs, data and other files of a folder stay out. A note whose file is gone by the time it is
// read is left out too.

import type { NoteRecord } from "../docmodel";
import type { ExportNoteStore } from "./sources";
import { parseFolderDocId } from "../base/doc-id";
import { fileKind } from "../base/file-kinds";
import type { NoteStore } from "../notes";

/** Notes read at once while collecting: enough to hide the bridge's latency, few open files. */
const kReadsAtOnce = 16;

export function exportNoteStore(store: () => Pick<NoteStore, "list" | "get">): ExportNoteStore {
  return {
    async listNotes() {
      const current = store();
      const listed = (await current.list()).filter((record) => {
        const path = parseFolderDocId(record.id)?.path;
        return path === undefined || fileKind(path) === "note";
      });
      const read: NoteRecord[] = [];
      for (let from = 0; from < listed.length; from += kReadsAtOnce) {
        const records = await Promise.all(
          listed.slice(from, from + kReadsAtOnce).map((record) => current.get(record.id)),
        );
        for (const record of records) if (record) read.push(record);
      }
      return read;
    },
    folderOf(noteId) {
      const path = parseFolderDocId(noteId)?.path;
      return path ? path.split("/").slice(0, -1) : [];
    },
  };
}
