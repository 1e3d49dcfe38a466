// Notes kept in the browser's storage when neither a folder nor an account is at hand: one JSON
// array under `orvane4:docs`, deleted notes kept as tombstones.

import type { NoteRecord } from "../docmodel";
import type { NoteStore } from "./stores";
import type { KeyValueStorage } from "../base/storage";

export const kLocalDocsKey = "orvane4:docs";

export function localNoteStore(
  storage: () => KeyValueStorage,
  now: () => number = Date.now,
): NoteStore {
  // The last text read and its records: a window lists, opens and saves from the same text many
  // times, and parsing thousands of notes each time is most of the cost. The records are frozen,
  // so sharing them between reads can never carry an unsaved change; each read gets its own array.
  let parsed: { text: string; records: readonly NoteRecord[] } | null = null;
  const read = (): NoteRecord[] => {
    try {
      const text = storage().getItem(kLocalDocsKey) ?? "[]";
      if (parsed?.text !== text) {
        const value: unknown = JSON.parse(text);
        const records = Array.isArray(value) ? (value as NoteRecord[]) : [];
        for (const record of records) Object.freeze(record);
        parsed = { text, records };
      }
      return parsed.records.slice();
    } catch {
      return [];
    }
  };
  // A failed write is raised: the caller must not believe the note was kept.
  const write = (records: NoteRecord[]) =>
    storage().setItem(kLocalDocsKey, JSON.stringify(records));

  return {
    async list() {
      return read()
        .filter((record) => !record.deleted)
        .sort((a, b) => b.updatedAt - a.updatedAt);
    },
    async get(id) {
      return read().find((record) => record.id === id && !record.deleted) ?? null;
    },
    async put(note) {
      const records = read();
      const at = records.findIndex((record) => record.id === note.id);
      if (at >= 0) records[at] = note;
      else records.push(note);
      write(records);
    },
    async remove(id) {
      const records = read();
      const at = records.findIndex((record) => record.id === id);
      if (at < 0) return;
      const old = records[at]!;
      records[at] = { ...old, deleted: true, markdown: "", updatedAt: now(), rev: old.rev + 1 };
      write(records);
    },
  };
}
