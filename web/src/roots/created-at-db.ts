// Creation times of folder notes in IndexedDB (database `orvane4:created-at`), one entry per
// folder path and note id: the key is the path, a NUL and the id (neither can hold a NUL), the
// value the time alone, so a large folder's times come back as two flat lists. They left `localStorage` because a large folder's map outgrows what
// the webview keeps per origin and would starve the registry and tab writes.
//
// New times are written with `add`, so the first window to record an id wins and no later one
// changes it (a refused `add` is expected and ends nothing else). A folder's times are read once per page and kept; later changes go to both. The
// former `orvane4:vault:createdAt` key is imported the first time the database opens in a page
// (entries already in the database win) and then removed. Storage failures are ignored: times
// are then taken again from the listed modification times.

import { openDB, unwrap, type IDBPDatabase } from "idb";
import { creationTimesOf } from "./created-at";
import { kCreatedAtKey } from "./keys";
import type { KeyValueStorage } from "../base/storage";

export const kCreatedAtDatabase = "orvane4:created-at";
const kTimes = "times";
const kRecordSlice = 2000;

const keyOf = (folder: string, id: string) => `${folder}\u0000${id}`;
/** Every key of one folder: from "<folder>\0" up to, not including, "<folder>\u0001". */
const folderRange = (folder: string) =>
  IDBKeyRange.bound(`${folder}\u0000`, `${folder}\u0001`, false, true);

export interface CreationTimeBook {
  /** The folder's times (read from the database once per page). */
  timesOf(folder: string): Promise<ReadonlyMap<string, number>>;
  /** The folder's times when this page has read them already, else undefined (nothing is read). */
  timesIfRead(folder: string): ReadonlyMap<string, number> | undefined;
  /** One note's time: from the folder's times when read, else one lookup, not the whole folder. */
  timeOf(folder: string, id: string): Promise<number | undefined>;
  /** Records times for ids that have none; ids that have one keep it. */
  record(folder: string, times: ReadonlyMap<string, number>): Promise<void>;
  forget(folder: string, id: string): Promise<void>;
  /** Moves a recorded time to a new id; nothing when the old id has none. */
  move(folder: string, from: string, to: string): Promise<void>;
  /** A folder that moved: its times are recorded under the new path too; times there already win. */
  copyFolder(from: string, to: string): Promise<void>;
}

export interface CreationTimeDeps {
  /** Whether the page has IndexedDB (the global one is used); without it times live only in this page. */
  hasIndexedDB: () => boolean;
  storage: () => KeyValueStorage;
  warn: (text: string, detail?: unknown) => void;
}

type TimesDb = IDBPDatabase<unknown>;

export function createCreationTimeBook(deps: CreationTimeDeps): CreationTimeBook {
  const cache = new Map<string, Promise<Map<string, number>>>();
  const read = new Map<string, Map<string, number>>();
  let opening: Promise<TimesDb | null> | null = null;

  const importLegacy = async (db: TimesDb) => {
    let storage: KeyValueStorage;
    let text: string | null;
    try {
      storage = deps.storage();
      text = storage.getItem(kCreatedAtKey);
    } catch {
      return;
    }
    if (text === null) return;
    let folders: string[] = [];
    try {
      const value: unknown = JSON.parse(text);
      if (typeof value === "object" && value !== null && !Array.isArray(value))
        folders = Object.keys(value);
    } catch {
      // Unparsable text holds no times.
    }
    const tx = db.transaction(kTimes, "readwrite");
    for (const folder of folders) {
      for (const [id, ms] of Object.entries(creationTimesOf(storage, folder))) {
        if ((await tx.store.getKey(keyOf(folder, id))) === undefined)
          await tx.store.add(ms, keyOf(folder, id));
      }
    }
    await tx.done;
    storage.removeItem(kCreatedAtKey);
  };

  const database = (): Promise<TimesDb | null> => {
    opening ??= (async () => {
      if (!deps.hasIndexedDB()) return null;
      try {
        const db = await openDB(kCreatedAtDatabase, 1, {
          upgrade(upgrading) {
            upgrading.createObjectStore(kTimes);
          },
        });
        await importLegacy(db).catch((error) =>
          deps.warn("[created-at] could not import the former times", error),
        );
        return db;
      } catch (error) {
        deps.warn("[created-at] no database", error);
        return null;
      }
    })();
    return opening;
  };

  const timesOf = (folder: string) => {
    let times = cache.get(folder);
    if (!times) {
      times = (async () => {
        const map = new Map<string, number>();
        const db = await database();
        if (!db) return map;
        try {
          const tx = db.transaction(kTimes);
          const range = folderRange(folder);
          const [keys, values] = await Promise.all([
            tx.store.getAllKeys(range),
            tx.store.getAll(range),
          ]);
          const skip = folder.length + 1;
          keys.forEach((key, k) => {
            const ms = values[k];
            if (typeof key === "string" && typeof ms === "number" && Number.isFinite(ms))
              map.set(key.slice(skip), ms);
          });
        } catch (error) {
          deps.warn("[created-at] could not read times", error);
        }
        read.set(folder, map);
        return map;
      })();
      cache.set(folder, times);
    }
    return times;
  };

  const quietly = async (what: string, work: (db: TimesDb) => Promise<void>) => {
    const db = await database();
    if (!db) return;
    try {
      await work(db);
    } catch (error) {
      deps.warn(`[created-at] could not ${what}`, error);
    }
  };

  /** Adds times for ids that have none straight to the database, without reading the folder. */
  const addUnread = (folder: string, times: ReadonlyMap<string, number>) =>
    quietly("record times", async (db) => {
      const tx = db.transaction(kTimes, "readwrite");
      const added: [string, number][] = [];
      for (const [id, ms] of times) {
        if ((await tx.store.getKey(keyOf(folder, id))) !== undefined) continue;
        await tx.store.add(ms, keyOf(folder, id));
        added.push([id, ms]);
      }
      await tx.done;
      // A read of the folder that began before this write may have missed these ids.
      const pending = cache.get(folder);
      if (pending && added.length > 0)
        void pending.then((map) => {
          for (const [id, ms] of added) if (!map.has(id)) map.set(id, ms);
        });
    });

  const book: CreationTimeBook = {
    timesOf,
    timesIfRead: (folder) => read.get(folder),
    async timeOf(folder, id) {
      const known = read.get(folder);
      if (known) return known.get(id);
      const pending = cache.get(folder);
      if (pending) return (await pending).get(id);
      const db = await database();
      if (!db) return undefined;
      try {
        const ms: unknown = await db.get(kTimes, keyOf(folder, id));
        return typeof ms === "number" && Number.isFinite(ms) ? ms : undefined;
      } catch (error) {
        deps.warn("[created-at] could not read a time", error);
        return undefined;
      }
    },
    async record(folder, times) {
      if (!cache.has(folder)) return addUnread(folder, times);
      const map = await timesOf(folder);
      const fresh = [...times].filter(([id]) => !map.has(id));
      if (fresh.length === 0) return;
      for (const [id, ms] of fresh) map.set(id, ms);
      await quietly("record times", async (db) => {
        // In slices, each its own transaction, so a large folder's first listing neither holds
        // the page for long nor builds up every request at once.
        for (let start = 0; start < fresh.length; start += kRecordSlice) {
          const tx = db.transaction(kTimes, "readwrite");
          const store = unwrap(tx.store);
          for (const [id, ms] of fresh.slice(start, start + kRecordSlice)) {
            // Another window may have recorded this id first: `add` refuses it and its time stays.
            // The refusal is handled here so the rest of the slice is still written.
            const request = store.add(ms, keyOf(folder, id));
            request.onerror = (event) => {
              event.preventDefault();
              event.stopPropagation();
            };
          }
          await tx.done;
        }
      });
    },
    async forget(folder, id) {
      (await timesOf(folder)).delete(id);
      await quietly("forget a time", (db) => db.delete(kTimes, keyOf(folder, id)));
    },
    async copyFolder(from, to) {
      if (from === to) return;
      const times = await timesOf(from);
      if (times.size > 0) await book.record(to, times);
    },
    async move(folder, from, to) {
      if (from === to) return;
      const map = await timesOf(folder);
      const known = map.get(from);
      if (known !== undefined) {
        map.delete(from);
        map.set(to, known);
      }
      await quietly("move a time", async (db) => {
        const tx = db.transaction(kTimes, "readwrite");
        const ms: unknown = await tx.store.get(keyOf(folder, from));
        if (typeof ms === "number") {
          await tx.store.delete(keyOf(folder, from));
          await tx.store.put(ms, keyOf(folder, to));
          map.set(to, ms);
        }
        await tx.done;
      });
    },
  };
  return book;
}
