// Saving through a note record, for stores without a text write (account notes and the
// browser's own notes): the record is read first, a locked one is saved only when it already
// holds the text, and the stored record is the one `touchDoc` makes.

import type { NoteRecord } from "../docmodel";
import type { SaveOutcome, SaveTarget } from "./autosave";

export const kRecordSaveTexts = {
  missing:
    "This note no longer exists — your text is still here. Use ⋯ ▸ Export or copy it into a new note.",
  locked: "This note is locked. Unlock it to save your changes.",
  storageFull: "Storage is full — export or delete some notes to keep saving.",
} as const;

export interface RecordStore {
  get(id: string): Promise<NoteRecord | null>;
  put(record: NoteRecord): Promise<void>;
}

export interface RecordSaveDeps {
  store: RecordStore;
  id: string;
  touchDoc(record: NoteRecord, patch: Partial<NoteRecord>, now?: number): NoteRecord;
  now(): number;
}

export function createRecordSaver(deps: RecordSaveDeps): SaveTarget {
  return {
    async save(text): Promise<SaveOutcome> {
      let record: NoteRecord | null;
      try {
        record = await deps.store.get(deps.id);
      } catch {
        record = null;
      }
      if (!record || record.deleted) return { ok: false, message: kRecordSaveTexts.missing };
      if (record.locked)
        return record.markdown === text
          ? { ok: true }
          : { ok: false, message: kRecordSaveTexts.locked };
      try {
        await deps.store.put(deps.touchDoc(record, { markdown: text }, deps.now()));
        return { ok: true };
      } catch {
        return { ok: false, message: kRecordSaveTexts.storageFull };
      }
    },
  };
}
