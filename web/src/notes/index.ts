// The notes of this page: the creation-time book, the folder-store effects and the browser-local
// store, bound to the page's IndexedDB, storage, vault client and clock.

import {
  detectPlatform,
  vaultDelete,
  vaultList,
  vaultMove,
  vaultNew,
  vaultOpen,
  vaultRead,
  vaultRename,
  vaultSearch,
  vaultWrite,
} from "../native";
import { createCreationTimeBook, kNoStorageText } from "../roots";
import { localNoteStore } from "./local-store";
import type { AfterRows, VaultStoreDeps } from "./vault-store";
import type { KeyValueStorage } from "../base/storage";

export type { NoteStore, VaultStore, SearchResult, ListedRecords, ListOptions } from "./stores";
export type { CombinedNoteStore, FolderStoreEntry } from "./combined-store";
export { combineNoteStores } from "./combined-store";
export { accountNoteStore } from "./account-store";
export { createVaultStore, createVaultDoc, remapVaultCreatedAt } from "./vault-store";
export {
  conflictSuffix,
  conflictCopyTitle,
  conflictCopyPath,
  needsConflictCopy,
  sha256Hex,
  recoveryDocId,
} from "./conflict-names";
export { titleToFileStem } from "./title-stem";

const g = globalThis as {
  localStorage?: KeyValueStorage;
  indexedDB?: unknown;
  requestAnimationFrame?: (run: () => void) => number;
};
const storage = (): KeyValueStorage => {
  if (!g.localStorage) throw new Error(kNoStorageText);
  return g.localStorage;
};

export const creationTimes = createCreationTimeBook({
  hasIndexedDB: () => typeof g.indexedDB === "object" && g.indexedDB !== null,
  storage,
  warn: (text, detail) => console.warn(text, detail ?? ""),
});

/** The vault commands the window's note logic sends. */
export const pageVault = {
  vaultList,
  vaultRead,
  vaultWrite,
  vaultNew,
  vaultRename,
  vaultDelete,
  vaultSearch,
  vaultMove,
  vaultOpen,
};

/** A window that is not shown draws no frames: its listings' times are read after this wait. */
const kRowsFrameWaitMs = 500;

/** The frame after the one that draws the rows, as the note list marks its first rows. */
const afterRows: AfterRows = (work) => {
  const frame = g.requestAnimationFrame;
  let ran = false;
  const once = () => {
    if (ran) return;
    ran = true;
    work();
  };
  if (frame) frame(() => frame(once));
  setTimeout(once, frame ? kRowsFrameWaitMs : 0);
};

export const pageStoreDeps: VaultStoreDeps = {
  vault: pageVault,
  times: creationTimes,
  platform: detectPlatform,
  now: () => Date.now(),
  afterRows,
};

export const pageLocalStore = localNoteStore(storage);
export type { SurfaceHandle } from "./window/surface-editor";
export { kNoteOpenMark } from "./window/surface-editor";
export type { SurfaceEditor } from "./window/surface-editor";
export type { NotesController } from "./window/notes-controller";
export { createSurfaceEditor } from "./window/surface-editor";
export { kFolderRenameEvent } from "./window/ports";
export type { FolderRenameDetail } from "./window/ports";
export { createNotesController } from "./window/notes-controller";
export type { NotesView } from "./window/note-session";
export { sessionSaveTarget } from "./window/save-target";
