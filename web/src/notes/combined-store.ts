// One store over the account's notes and every folder root of the window. Folder ids go to
// their root's store; a root without a store here (a folder not connected on this device) is
// reached read-only through the account's copies.

import { newDoc, touchDoc, type NoteRecord } from "../docmodel";
import { kFolderDocIdPrefix, parseFolderDocId } from "../base/doc-id";
import type { FolderRoot } from "../roots";
import type { ListedRecords, NoteStore, SearchResult } from "./stores";

export const kInvalidFolderDocumentText = "Invalid folder document";
export const kStoreUnavailableText = "Document store unavailable";
export const kFolderReadOnlyText = "folder_read_only";
export const kNoteNotFoundText = "Note not found";
export const kNoRenameText = "This root does not rename files";

const kSnippetLength = 160;

export interface FolderStoreEntry {
  root: FolderRoot;
  store: NoteStore;
}

export interface CombineOptions {
  account: NoteStore | null;
  folders: readonly FolderStoreEntry[];
  rootLookup?: (rootId: string) => FolderRoot | null | undefined;
  defaultRootId?: string | null;
}

export interface Capability {
  local: boolean;
  writable: boolean;
  synced: boolean;
  account: boolean;
}

export interface CombinedNoteStore extends Required<NoteStore> {
  storeFor(id: string): NoteStore;
  rootFor(id: string): FolderRoot | null;
  canWrite(id: string): boolean;
  /** Whether the id's store renames files (the title follow asks before scheduling). */
  canRename(id: string): boolean;
  capabilityFor(id: string): Capability;
  createInRoot(rootId: string | null, text: string): Promise<NoteRecord>;
}

function isNewestFirst(records: readonly NoteRecord[]): boolean {
  for (let k = 1; k < records.length; k++)
    if (records[k]!.updatedAt > records[k - 1]!.updatedAt) return false;
  return true;
}

const fail = (text: string) => Promise.reject(new Error(text));

function readOnlyFallback(account: NoteStore | null): NoteStore {
  const refuse = () => fail(kFolderReadOnlyText);
  return {
    list: async () =>
      account
        ? (await account.list()).filter((record) => record.id.startsWith(kFolderDocIdPrefix))
        : [],
    get: async (id) => (account ? account.get(id) : null),
    put: refuse,
    remove: refuse,
    writeText: refuse,
    rename: refuse,
    create: refuse,
  };
}

function matches(record: NoteRecord, folded: string): boolean {
  return (
    record.title.toLocaleLowerCase().includes(folded) ||
    record.markdown.toLocaleLowerCase().includes(folded)
  );
}

export function combineNoteStores({
  account,
  folders,
  rootLookup,
  defaultRootId = null,
}: CombineOptions): CombinedNoteStore {
  const fallback = readOnlyFallback(account);
  const entryOf = (rootId: string) => folders.find((entry) => entry.root.id === rootId);

  const storeFor = (id: string): NoteStore => {
    if (id.startsWith(kFolderDocIdPrefix)) {
      const parsed = parseFolderDocId(id);
      if (!parsed) throw new Error(kInvalidFolderDocumentText);
      return entryOf(parsed.rootId)?.store ?? fallback;
    }
    if (!account) throw new Error(kStoreUnavailableText);
    return account;
  };
  const forward = <T>(id: string, work: (store: NoteStore) => Promise<T>): Promise<T> => {
    let store: NoteStore;
    try {
      store = storeFor(id);
    } catch (error) {
      return Promise.reject(error);
    }
    return work(store);
  };
  const folderRootId = (id: string) => parseFolderDocId(id)?.rootId ?? null;

  const rootFor = (id: string): FolderRoot | null => {
    const rootId = folderRootId(id);
    if (rootId === null) return null;
    return (rootLookup ? rootLookup(rootId) : entryOf(rootId)?.root) ?? null;
  };
  const canWrite = (id: string) => {
    const rootId = folderRootId(id);
    return rootId !== null
      ? entryOf(rootId) !== undefined
      : !id.startsWith(kFolderDocIdPrefix) && account !== null;
  };

  const stores = (): NoteStore[] => [
    ...(account ? [account] : []),
    ...folders.map((entry) => entry.store),
  ];
  const folderStores = new Set(folders.map((entry) => entry.store));
  const quietFolder = <T>(store: NoteStore, asking: Promise<T[]>): Promise<T[]> =>
    folderStores.has(store) ? asking.catch(() => []) : asking;

  const createInRoot = async (rootId: string | null, text: string): Promise<NoteRecord> => {
    const store = (rootId !== null ? entryOf(rootId.toLowerCase())?.store : undefined) ?? account;
    if (!store) throw new Error(kStoreUnavailableText);
    if (store.create) return store.create(text);
    const record = newDoc(text);
    await store.put(record);
    return record;
  };

  return {
    storeFor,
    rootFor,
    canWrite,
    canRename: (id) => {
      try {
        return canWrite(id) && typeof storeFor(id).rename === "function";
      } catch {
        return false;
      }
    },
    capabilityFor(id) {
      const rootId = folderRootId(id);
      const entry = rootId !== null ? entryOf(rootId) : undefined;
      const isFolder = id.startsWith(kFolderDocIdPrefix);
      return {
        local: entry !== undefined,
        writable: entry !== undefined || (!isFolder && account !== null),
        synced: entry
          ? entry.root.sync && (entry.root.state === "syncing" || entry.root.state === "synced")
          : account !== null,
        account: !isFolder,
      };
    },
    async list(options) {
      const lists = await Promise.all(
        stores().map((store) => quietFolder(store, store.list(options))),
      );
      const filled = lists.filter((list) => list.length > 0);
      // One store's list holds each id once and comes newest first from the native listing:
      // a large folder is then neither merged, sorted nor copied (no caller changes a list).
      if (filled.length === 1 && isNewestFirst(filled[0]!)) return filled[0]!;
      const byId = new Map<string, NoteRecord>();
      for (const list of filled) for (const record of list) byId.set(record.id, record);
      const merged: ListedRecords = [...byId.values()].sort((a, b) => b.updatedAt - a.updatedAt);
      return merged;
    },
    get: (id) => forward(id, (store) => store.get(id)),
    put: (record) => forward(record.id, (store) => store.put(record)),
    remove: (id) => forward(id, (store) => store.remove(id)),
    writeText: (id, text, expectedMtime) =>
      forward(id, async (store) => {
        if (store.writeText) return store.writeText(id, text, expectedMtime);
        const record = await store.get(id);
        if (!record || record.deleted) throw new Error(kNoteNotFoundText);
        if (expectedMtime !== null && record.updatedAt > expectedMtime)
          throw new Error(`conflict:${record.updatedAt}`);
        const next = touchDoc(record, { markdown: text });
        await store.put(next);
        return next.updatedAt;
      }),
    rename: (id, title) =>
      forward(id, (store) => (store.rename ? store.rename(id, title) : fail(kNoRenameText))),
    createInRoot,
    create(text) {
      if (defaultRootId) return createInRoot(defaultRootId, text);
      return createInRoot(account ? null : (folders[0]?.root.id ?? null), text);
    },
    async search(query) {
      const folded = query.toLocaleLowerCase();
      const answers = await Promise.all(
        stores().map((store) =>
          quietFolder<SearchResult>(
            store,
            store.search
              ? store.search(query)
              : store.list().then((records) =>
                  records
                    .filter((record) => !record.deleted && matches(record, folded))
                    .map((record) => ({
                      id: record.id,
                      title: record.title,
                      snippet: record.markdown.slice(0, kSnippetLength),
                    })),
                ),
          ),
        ),
      );
      const byId = new Map<string, SearchResult>();
      for (const hits of answers) for (const hit of hits) byId.set(hit.id, hit);
      return [...byId.values()];
    },
  };
}
