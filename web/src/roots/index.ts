// The folder roots of this page: every function bound to the page's storage, its vault client,
// Web Locks, random UUIDs and clock.

import { detectPlatform, vaultCanonicalPath, vaultRead, vaultWrite } from "../native";
import { createFolderRoots } from "./folder-roots";
import type { LockManagerLike } from "./lock";
import type { KeyValueStorage } from "../base/storage";

export type { FolderRoot, RootState } from "./registry";
export type { FolderIdentity } from "./identity";
export type { RootWriter } from "./writer";
export type { FolderRoots } from "./folder-roots";
export type { RootService, ServiceAnswer, ServiceError, ConnectedRoot } from "./online";
export { kFolderAlreadyConnectedText } from "./connect";
export { kFolderNotConnectedText, kInvalidRegistryText, rootNameOf } from "./registry";
export {
  activateRootOnline,
  adoptRootDocs,
  connectRootOnline,
  deactivateRootOnline,
  RootServiceError,
} from "./online";
export {
  readRootWriter as readStoredRootWriter,
  writeRootWriter as writeStoredRootWriter,
} from "./writer";
export { createCreationTimeBook } from "./created-at-db";
export type { CreationTimeBook } from "./created-at-db";
export { createFolderRootsManager } from "./folder-roots-manager";
export { kSignInToSyncText, signedOutFolderSync } from "./folder-sync";
export { kCreatedAtKey, kTabsRootsKey } from "./keys";
export {
  createRootsController,
  kNoRootsView,
  noteCountText,
  rootStateLabel,
  rootTooltip,
} from "./window-roots";
export type { ConnectSheet, RootsController, RootsView } from "./window-roots";

export const kNoStorageText = "This page has no storage";

const g = globalThis as {
  localStorage?: KeyValueStorage;
  navigator?: { locks?: LockManagerLike };
  crypto?: { randomUUID?: () => string };
};

export const folderRoots = createFolderRoots({
  storage: () => {
    if (!g.localStorage) throw new Error(kNoStorageText);
    return g.localStorage;
  },
  vault: { vaultCanonicalPath, vaultRead, vaultWrite },
  platform: detectPlatform,
  now: () => Date.now(),
  uuid: () => g.crypto!.randomUUID!(),
  locks: () => g.navigator?.locks,
  warn: (text, detail) => console.warn(text, detail ?? ""),
});

export const {
  readRootRegistry,
  patchRoot,
  removeRoot,
  connectFolder,
  migrateLegacyVault,
  migrateRootMetadata,
  readFolderIdentity,
  writeFolderIdentity,
  readRootWriter,
  writeRootWriter,
  isAdoptionPending,
  clearAdoptionPending,
  hasLegacyMirror,
  remapLegacyDocId,
} = folderRoots;
