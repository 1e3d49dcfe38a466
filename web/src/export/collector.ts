// The export dialog's notes: the store's notes that are not deleted (only the open one for the
// note scope), each read into blocks, with the open note's current text in place of what the
// store last saved. Pending edits are written first, so the store and the editor agree.

import type { BlockDocument } from "../docmodel";
import type { ExportScope } from "./formats";
import type { ExportItem, ExportNoteStore, OpenNoteSource } from "./sources";

export const kUnsavedNoteId = "unsaved";

export interface CollectDeps {
  note: OpenNoteSource;
  store: ExportNoteStore | null;
  fromMarkdown(markdown: string): BlockDocument;
}

export async function collectExportItems(
  scope: ExportScope,
  subfolders: boolean,
  deps: CollectDeps,
): Promise<ExportItem[]> {
  await deps.note.flushPendingSave();
  const open = deps.note.openNote();
  const openText = deps.note.currentText();
  const records = deps.store
    ? (await deps.store.listNotes()).filter((record) => !record.deleted)
    : [];
  const inFolder =
    scope === "folder" && open?.id && deps.store?.inFolderOf
      ? deps.store.inFolderOf(open.id, subfolders)
      : null;
  const chosen = records.filter((record) => {
    if (scope === "note") return open?.id != null && record.id === open.id;
    if (inFolder) return inFolder.has(record.id) || record.id === open?.id;
    return true;
  });
  const items: ExportItem[] = chosen.map((record) => ({
    id: record.id,
    title: record.title,
    doc: deps.fromMarkdown(record.id === open?.id ? openText : record.markdown),
    folder: deps.store?.folderOf(record.id) ?? [],
    createdAt: record.createdAt,
    updatedAt: record.updatedAt,
  }));
  const held = open?.id != null && records.some((record) => record.id === open.id);
  if (open && !held && openText.trim() !== "") {
    const now = Date.now();
    items.unshift({
      id: open.id ?? kUnsavedNoteId,
      title: open.title,
      doc: deps.fromMarkdown(openText),
      folder: [],
      createdAt: now,
      updatedAt: now,
    });
  }
  return items;
}
