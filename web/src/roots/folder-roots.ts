// The folder-root functions bound to one set of page effects. `index.ts` makes the page's own;
// tests make theirs over in-memory storage and a fake bridge.

import { connectFolder } from "./connect";
import { createRootsContext, type RootsContext, type RootsDeps } from "./context";
import { readFolderIdentity, writeFolderIdentity, type FolderIdentity } from "./identity";
import { migrateRootMetadata } from "./metadata";
import { createLegacyMigration } from "./migrate";
import { remapLegacyDocId, type ListedNote } from "./remap";
import { patchRoot, removeRoot, type RootChanges } from "./registry-changes";
import { readRootRegistry, type FolderRoot } from "./registry";
import {
  clearAdoptionPending,
  hasLegacyMirror,
  isAdoptionPending,
  readRootWriter,
  writeRootWriter,
  type RootWriter,
} from "./writer";

export interface FolderRoots {
  readRootRegistry(): FolderRoot[];
  patchRoot(id: string, changes: RootChanges): Promise<FolderRoot>;
  removeRoot(id: string): Promise<void>;
  connectFolder(folder: string): Promise<FolderRoot>;
  migrateLegacyVault(): Promise<FolderRoot[]>;
  migrateRootMetadata(root: FolderRoot, userId: string | null): void;
  readFolderIdentity(folder: string): Promise<FolderIdentity | null>;
  writeFolderIdentity(folder: string, identity: FolderIdentity): Promise<void>;
  readRootWriter(userId: string, rootId: string): RootWriter | null;
  writeRootWriter(userId: string, rootId: string, credential: RootWriter | null): void;
  isAdoptionPending(rootId: string): boolean;
  clearAdoptionPending(rootId: string): void;
  hasLegacyMirror(root: FolderRoot, userId: string): boolean;
  remapLegacyDocId(
    id: string,
    roots: readonly FolderRoot[],
    notes: readonly ListedNote[],
    userId: string | null,
  ): string;
}

export function createFolderRoots(deps: RootsDeps): FolderRoots {
  const ctx: RootsContext = createRootsContext(deps);
  const identity = { vault: deps.vault, platform: deps.platform };
  return {
    readRootRegistry: () => readRootRegistry(deps.storage()),
    patchRoot: (id, changes) => patchRoot(ctx, id, changes),
    removeRoot: (id) => removeRoot(ctx, id),
    connectFolder: (folder) => connectFolder(ctx, folder),
    migrateLegacyVault: createLegacyMigration(ctx),
    migrateRootMetadata: (root, userId) => migrateRootMetadata(ctx, root, userId),
    readFolderIdentity: (folder) => readFolderIdentity(identity, folder),
    writeFolderIdentity: (folder, value) => writeFolderIdentity(identity, folder, value),
    readRootWriter: (userId, rootId) => readRootWriter(deps.storage(), userId, rootId),
    writeRootWriter: (userId, rootId, credential) =>
      writeRootWriter(deps.storage(), userId, rootId, credential),
    isAdoptionPending: (rootId) => isAdoptionPending(deps.storage(), rootId),
    clearAdoptionPending: (rootId) => clearAdoptionPending(deps.storage(), rootId),
    hasLegacyMirror: (root, userId) => hasLegacyMirror(deps.storage(), root, userId),
    remapLegacyDocId: (id, roots, notes, userId) =>
      remapLegacyDocId(id, roots, notes, deps.storage(), userId),
  };
}
