// The one-time migration of the former single folder into the registry. The "already
// migrated?" test runs under the registry lock, so two windows that start together migrate once;
// calls of one page while a run is under way share that run.

import { kLegacyVaultKey } from "../native";
import { connectFolderUnlocked } from "./connect";
import type { RootsContext } from "./context";
import { adoptionPendingKey, kLegacyMigratedKey, legacyPathKey } from "./keys";
import {
  readLegacyUnavailable,
  recordUnavailablePlaceholder,
  writeLegacyUnavailable,
} from "./legacy";
import { migrateRootMetadata } from "./metadata";
import { readRootRegistry, rootNameOf, writeRootRegistry, type FolderRoot } from "./registry";

export const kFormerFolderNotConnectedText = "[roots] the former folder could not be connected:";

async function migrateOnce(ctx: RootsContext): Promise<FolderRoot[]> {
  const storage = ctx.storage();
  const legacy = storage.getItem(kLegacyVaultKey);
  const migrated = storage.getItem(kLegacyMigratedKey);

  if (legacy && migrated && !readLegacyUnavailable(storage)) {
    const root = readRootRegistry(storage).find((candidate) => candidate.id === migrated);
    if (root) recordUnavailablePlaceholder(storage, root);
  }

  if (legacy && !migrated) {
    let root: FolderRoot;
    try {
      root = await connectFolderUnlocked(ctx, legacy);
    } catch (error) {
      ctx.warn(kFormerFolderNotConnectedText, error);
      const roots = readRootRegistry(storage);
      const known = roots.find((candidate) => candidate.path === legacy);
      root = {
        ...(known ?? {
          id: ctx.uuid().toLowerCase(),
          path: legacy,
          name: rootNameOf(legacy),
          sync: false,
        }),
        state: "unavailable",
      };
      writeRootRegistry(storage, [...roots.filter((candidate) => candidate.id !== root.id), root]);
      writeLegacyUnavailable(storage, { path: legacy, placeholderId: root.id });
    }
    storage.setItem(legacyPathKey(root.id), legacy);
    if (root.state !== "unavailable") migrateRootMetadata(ctx, root, null);
    storage.setItem(kLegacyMigratedKey, root.id);
    storage.setItem(adoptionPendingKey(root.id), "true");
  }
  return readRootRegistry(storage);
}

export function createLegacyMigration(ctx: RootsContext): () => Promise<FolderRoot[]> {
  let running: Promise<FolderRoot[]> | null = null;
  return () => {
    if (!running) {
      running = ctx
        .lock(() => migrateOnce(ctx))
        .finally(() => {
          running = null;
        });
    }
    return running;
  };
}
