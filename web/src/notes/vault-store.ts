// The note store over one folder: store operations become vault commands, and paths become
// folder document ids when the store has a root id (without one, the id is the path). The store
// itself holds no state beyond its folder and root id; creation times live in the book.

import { deriveTitle, stemOf, titleOfName } from "../docmodel";
import type { NoteRecord } from "../docmodel";
import { isMissingFileError } from "../base/errors";
import type { Platform, VaultFileEntry, VaultClient, VaultFiles } from "../native";
import type { CreationTimeBook } from "../roots";
import {
  folderDocPath,
  isFolderRelativePath,
  makeFolderDocId,
  parseFolderDocId,
} from "../base/doc-id";
import { isPdfFile } from "../base/file-kinds";
import { isListedFolderPath } from "./listed-path";
import type { ListedRecords, VaultStore } from "./stores";

/** Runs work once the rows drawn from a listing are on screen (the page binds it to its frames). */
export type AfterRows = (work: () => void) => void;

const soon: AfterRows = (work) => void Promise.resolve().then(work);

export { kOutsideFolderRootText } from "../base/doc-id";

const kTitleInput = 2000;

export interface VaultStoreDeps {
  vault: Pick<
    VaultClient,
    | "vaultList"
    | "vaultRead"
    | "vaultWrite"
    | "vaultNew"
    | "vaultRename"
    | "vaultDelete"
    | "vaultSearch"
  >;
  times: CreationTimeBook;
  platform: () => Platform;
  now: () => number;
  /** When a listing answered before the folder's times reads them; at once when absent. */
  afterRows?: AfterRows;
}

const idFor = (rootId: string | null, path: string) =>
  rootId === null ? path : makeFolderDocId(rootId, path);

/** The path of an id of this store; fails with "outside_folder_root" for an id of another root. */
const pathFor = (rootId: string | null, id: string) =>
  rootId === null ? id : folderDocPath(rootId, id);

function sameListing(before: readonly VaultFileEntry[], now: VaultFiles): boolean {
  if (before.length !== now.length) return false;
  for (let k = 0; k < now.length; k++) {
    const a = before[k]!;
    const b = now[k]!;
    if (a.path !== b.path || a.modified !== b.modified || a.ignored !== b.ignored) return false;
  }
  const unreadable = (before as VaultFiles).unreadable ?? [];
  const nowUnreadable = now.unreadable ?? [];
  return (
    unreadable.length === nowUnreadable.length &&
    unreadable.every((path, k) => path === nowUnreadable[k]) &&
    (before as VaultFiles).caseSensitive === now.caseSensitive &&
    (before as VaultFiles).rootReadable === now.rootReadable
  );
}

/** Creates a note at the folder's top level, named after the title (or the text's first line). */
export async function createVaultDoc(
  deps: VaultStoreDeps,
  vault: string,
  text = "",
  title: string | null = null,
  rootId: string | null = null,
): Promise<NoteRecord> {
  const suggested = title || deriveTitle(text.slice(0, kTitleInput)) || "Untitled";
  const name = await deps.vault.vaultNew(vault, suggested);
  const modified =
    text !== ""
      ? await deps.vault.vaultWrite(vault, name, text, null)
      : (await deps.vault.vaultRead(vault, name)).modified;
  const createdAt = deps.now();
  const id = idFor(rootId, name);
  await deps.times.record(vault, new Map([[id, createdAt]]));
  return { id, title: stemOf(name), markdown: text, createdAt, updatedAt: modified, rev: 1 };
}

/** Moves a recorded creation time to a note's new id. */
export function remapVaultCreatedAt(
  times: CreationTimeBook,
  vault: string,
  oldId: string,
  newId: string,
): Promise<void> {
  return times.move(vault, oldId, newId);
}

export function createVaultStore(
  deps: VaultStoreDeps,
  vault: string,
  rootId: string | null,
): VaultStore {
  const { vault: client, times } = deps;
  const idPrefix = rootId === null ? "" : makeFolderDocId(rootId, "x").slice(0, -1);
  // The last listing and the records made from it. A change batch re-lists every root, and most
  // listings of a large folder equal the one before: then the same records are answered, which
  // also lets the window see at once that nothing changed.
  let last: { files: readonly VaultFileEntry[]; records: ListedRecords } | null = null;
  const ownPath = (id: string): string | null => {
    if (rootId === null) return id;
    const parsed = parseFolderDocId(id);
    return parsed && parsed.rootId === rootId.toLowerCase() ? parsed.path : null;
  };

  const record = (
    id: string,
    path: string,
    markdown: string,
    modified: number,
    createdAt: number,
  ): NoteRecord => ({
    id,
    title: stemOf(path),
    markdown,
    createdAt,
    updatedAt: modified,
    rev: 1,
  });

  // The times of a listing answered before they were read, put into its records after its rows.
  let settling: Promise<void> | null = null;

  /**
   * The folder's files as records. Each creation time comes from `known`; a file without one
   * takes its modification time, noted in `fresh` for recording (with no `known`, every file's
   * modification time stands in, and nothing is noted).
   */
  const recordsOf = (
    files: VaultFiles,
    known: ReadonlyMap<string, number> | null,
    fresh: Map<string, number>,
  ): ListedRecords => {
    const phone = deps.platform() === "mobile";
    const records: ListedRecords = [];
    for (const file of files) {
      if (phone && isPdfFile(file.path)) continue;
      if (rootId !== null && !isListedFolderPath(file.path)) continue;
      // The path was just checked: the id is formed without checking it again.
      const id = rootId === null ? file.path : idPrefix + file.path;
      let createdAt = known?.get(id);
      if (createdAt === undefined) {
        createdAt = file.modified;
        if (known) fresh.set(id, createdAt);
      }
      records.push({
        id,
        // The listing names every file already: its title is read, not made from the path.
        title: titleOfName(file.title),
        markdown: "",
        createdAt,
        updatedAt: file.modified,
        rev: 1,
        ignored: file.ignored,
      });
    }
    records.unreadable = (files.unreadable ?? []).flatMap((path) => {
      if (rootId === null) return [path];
      return isFolderRelativePath(path) ? [makeFolderDocId(rootId, path)] : [];
    });
    records.caseSensitive = files.caseSensitive ?? null;
    records.rootReadable = files.rootReadable ?? true;
    return records;
  };

  /**
   * A listing for rows alone, answered before the folder's times are read: a large folder's
   * times take longer to read than the folder to list. Once the rows are drawn, the times are
   * read, put into the very records answered, and the notes that have none are recorded.
   */
  const listBeforeTimes = async (): Promise<ListedRecords> => {
    const files = await client.vaultList(vault);
    const records = recordsOf(files, null, new Map());
    last = { files, records };
    settling = new Promise<void>((done) => (deps.afterRows ?? soon)(done))
      .then(() => times.timesOf(vault))
      .then((known) => {
        const fresh = new Map<string, number>();
        for (const record of records) {
          const createdAt = known.get(record.id);
          if (createdAt === undefined) fresh.set(record.id, record.createdAt);
          else record.createdAt = createdAt;
        }
        if (fresh.size > 0) void times.record(vault, fresh);
      });
    return records;
  };

  return {
    async list(options) {
      const read = times.timesIfRead(vault);
      if (read === undefined && last === null && settling === null && options?.provisionalTimes)
        return listBeforeTimes();
      // The times are read while the folder is listed, not after.
      const [files, known] = await Promise.all([
        client.vaultList(vault),
        read ?? times.timesOf(vault),
      ]);
      // The records of a listing answered before the times are brought up to date first.
      await settling;
      if (last && sameListing(last.files, files)) return last.records;
      const fresh = new Map<string, number>();
      const records = recordsOf(files, known, fresh);
      if (fresh.size > 0) void times.record(vault, fresh);
      last = { files, records };
      return records;
    },
    async get(id) {
      const path = ownPath(id);
      if (path === null) return null;
      try {
        const note = await client.vaultRead(vault, path);
        // One note's time, so opening a note never waits for a large folder's times to load.
        const known = await times.timeOf(vault, id);
        if (known === undefined) void times.record(vault, new Map([[id, note.modified]]));
        return record(id, path, note.markdown, note.modified, known ?? note.modified);
      } catch (error) {
        // Only a file that is gone is no note; any other refusal (bytes that are not UTF-8) is
        // the caller's to word, so the user is not told that a file still there was removed.
        if (isMissingFileError(error)) return null;
        throw error;
      }
    },
    async put(note) {
      const path = pathFor(rootId, note.id);
      if (note.deleted) {
        try {
          await client.vaultDelete(vault, path);
        } catch (error) {
          if (!isMissingFileError(error)) throw error;
        }
        await times.forget(vault, note.id);
        return;
      }
      await client.vaultWrite(vault, path, note.markdown, null);
    },
    async remove(id) {
      await client.vaultDelete(vault, pathFor(rootId, id));
      await times.forget(vault, id);
    },
    writeText: async (id, text, expectedMtime) =>
      client.vaultWrite(vault, pathFor(rootId, id), text, expectedMtime),
    async rename(id, title) {
      const newPath = await client.vaultRename(vault, pathFor(rootId, id), title);
      const newId = idFor(rootId, newPath);
      await remapVaultCreatedAt(times, vault, id, newId);
      return newId;
    },
    create: (text) => createVaultDoc(deps, vault, text, null, rootId),
    async search(query) {
      const hits = await client.vaultSearch(vault, query);
      return hits
        .filter((hit) => rootId === null || isFolderRelativePath(hit.path))
        .map((hit) => ({ id: idFor(rootId, hit.path), title: hit.title, snippet: hit.snippet }));
    },
  };
}
