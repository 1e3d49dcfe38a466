// The account store's records in IndexedDB: `docs` (the cache, tombstones included) and
// `pending` (local versions waiting to be pushed), each keyed by [store prefix, note id], so a
// store reads only its own and one note is one record.

import { openDB, type IDBPDatabase } from "idb";
import type { CloudNote } from "./cloud-note";
import { kCloudDatabase } from "./cloud-keys";

export type RecordKind = "docs" | "pending";

export interface CloudRecords {
  all(kind: RecordKind): Promise<CloudNote[]>;
  /** Writes and deletes of one kind in one transaction. */
  write(kind: RecordKind, put: readonly CloudNote[], remove: readonly string[]): Promise<void>;
  /** Every record of this prefix, both kinds. */
  clear(): Promise<void>;
  close(): void;
}

const range = (prefix: string) => IDBKeyRange.bound([prefix, ""], [prefix, []]);

/** The records of one store in the page's IndexedDB. */
export async function openCloudRecords(prefix: string): Promise<CloudRecords> {
  const db: IDBPDatabase<unknown> = await openDB(kCloudDatabase, 1, {
    upgrade(database) {
      database.createObjectStore("docs");
      database.createObjectStore("pending");
    },
  });
  return {
    async all(kind) {
      return (await db.getAll(kind, range(prefix))) as CloudNote[];
    },
    async write(kind, put, remove) {
      if (put.length === 0 && remove.length === 0) return;
      const tx = db.transaction(kind, "readwrite");
      for (const id of remove) void tx.store.delete([prefix, id]);
      for (const note of put) void tx.store.put(note, [prefix, note.id]);
      await tx.done;
    },
    async clear() {
      const tx = db.transaction(["docs", "pending"], "readwrite");
      void tx.objectStore("docs").delete(range(prefix));
      void tx.objectStore("pending").delete(range(prefix));
      await tx.done;
    },
    close: () => db.close(),
  };
}

/** Records in this page's memory only: where the page has no IndexedDB, and for tests. */
export function memoryCloudRecords(): CloudRecords {
  const kinds: Record<RecordKind, Map<string, CloudNote>> = { docs: new Map(), pending: new Map() };
  return {
    all: async (kind) => [...kinds[kind].values()].map((note) => structuredClone(note)),
    async write(kind, put, remove) {
      for (const id of remove) kinds[kind].delete(id);
      for (const note of put) kinds[kind].set(note.id, structuredClone(note));
    },
    async clear() {
      kinds.docs.clear();
      kinds.pending.clear();
    },
    close() {},
  };
}
