// Connecting a folder as a root. The folder's identity file decides who it is: a folder already
// registered answers its root; a registered folder found at a new place (its old place no
// longer carries its identity) keeps its root and moves; a copy of a registered folder (both
// places carry the same identity) gets a fresh identity of its own. Folders inside one another
// are refused. The registry is written once, at the end, so every failure leaves it unchanged.

import type { CanonicalVaultPath } from "../native";
import type { RootsContext } from "./context";
import { copyCreationTimes, rewriteCreationTimeIds } from "./created-at";
import { readFolderIdentity, writeFolderIdentity, type FolderIdentity } from "./identity";
import {
  adoptionPendingKey,
  folderTabsKey,
  kCreatedAtKey,
  kLegacyMigratedKey,
  kLegacyUnavailableKey,
  kTabsRootsKey,
  legacyPathKey,
} from "./keys";
import { readLegacyUnavailable, recordUnavailablePlaceholder } from "./legacy";
import { migrateRootMetadata } from "./metadata";
import { readRootRegistry, rootNameOf, writeRootRegistry, type FolderRoot } from "./registry";
import { rewriteTabSet, rootIdRewriter } from "./tab-sets";

export const kFolderAlreadyConnectedText = "Folder already connected";

/** Whether two comparison keys name folders inside one another (or the same folder). */
export function keysOverlap(a: string, b: string): boolean {
  const trim = (key: string) => key.replace(/\/+$/, "") || "/";
  const [x, y] = [trim(a), trim(b)];
  return x === y || x === "/" || y === "/" || x.startsWith(`${y}/`) || y.startsWith(`${x}/`);
}

/** `connectFolder` without the registry lock, for work that already holds it. */
export async function connectFolderUnlocked(
  ctx: RootsContext,
  folder: string,
): Promise<FolderRoot> {
  const identityDeps = { vault: ctx.vault, platform: ctx.platform };
  const canonical = await ctx.vault.vaultCanonicalPath(folder);
  const storage = ctx.storage();

  const roots = readRootRegistry(storage);
  for (const root of roots) recordUnavailablePlaceholder(storage, root);

  let placeholder: FolderRoot | undefined;
  const reachable = new Set<string>();
  for (const root of roots) {
    let key: CanonicalVaultPath;
    try {
      key = await ctx.vault.vaultCanonicalPath(root.path);
    } catch {
      continue; // unreachable roots take no part in the overlap test
    }
    reachable.add(root.id);
    if (key.comparisonKey === canonical.comparisonKey) {
      if (root.state !== "unavailable") return root;
      placeholder = root;
    } else if (keysOverlap(key.comparisonKey, canonical.comparisonKey)) {
      throw new Error(kFolderAlreadyConnectedText);
    }
  }

  const fresh = (): FolderIdentity => ({ rootId: ctx.uuid().toLowerCase(), createdAt: ctx.now() });
  let identity: FolderIdentity | null = await readFolderIdentity(identityDeps, canonical.path);
  if (!identity) {
    identity = fresh();
    await writeFolderIdentity(identityDeps, canonical.path, identity);
  }

  const carried = identity.rootId;
  const holder = roots.find((root) => root.id === carried && root !== placeholder);
  if (holder) {
    let moved = false;
    if (reachable.has(holder.id)) {
      try {
        const there = await readFolderIdentity(identityDeps, holder.path);
        moved = there === null || there.rootId !== holder.id;
      } catch {
        moved = false; // its identity cannot be read: treat the new folder as a copy
      }
    }
    if (moved) {
      const oldPath = holder.path;
      const movedRoot: FolderRoot = {
        ...holder,
        path: canonical.path,
        name: rootNameOf(canonical.path),
      };
      ctx.convert(holder.id, kCreatedAtKey, () =>
        copyCreationTimes(storage, oldPath, canonical.path),
      );
      writeRootRegistry(
        storage,
        roots.map((root) => (root === holder ? movedRoot : root)),
      );
      return movedRoot;
    }
    identity = fresh();
    await writeFolderIdentity(identityDeps, canonical.path, identity);
  }

  const added: FolderRoot = {
    id: identity.rootId,
    path: canonical.path,
    name: rootNameOf(canonical.path),
    sync: false,
    state: "local",
  };
  writeRootRegistry(storage, [...roots.filter((root) => root !== placeholder), added]);

  const record = readLegacyUnavailable(storage);
  if (record && (await recordMatches(ctx, record.path, folder, canonical))) {
    storage.setItem(legacyPathKey(added.id), record.path);
    storage.setItem(adoptionPendingKey(added.id), "true");
    storage.setItem(kLegacyMigratedKey, added.id);
    if (record.placeholderId !== added.id) {
      storage.removeItem(adoptionPendingKey(record.placeholderId));
      const rewrite = rootIdRewriter(record.placeholderId, added.id);
      for (const key of [kTabsRootsKey, folderTabsKey(added.path)])
        ctx.convert(added.id, key, () => void rewriteTabSet(storage, key, rewrite));
      ctx.convert(added.id, kCreatedAtKey, () =>
        rewriteCreationTimeIds(storage, added.path, rewrite),
      );
    }
    storage.removeItem(kLegacyUnavailableKey);
    migrateRootMetadata(ctx, added, null);
  }
  return added;
}

async function recordMatches(
  ctx: RootsContext,
  recordPath: string,
  folder: string,
  canonical: CanonicalVaultPath,
): Promise<boolean> {
  if (recordPath === folder || recordPath === canonical.path) return true;
  try {
    return (
      (await ctx.vault.vaultCanonicalPath(recordPath)).comparisonKey === canonical.comparisonKey
    );
  } catch {
    return false;
  }
}

/** Connects a folder and answers its root; one registry change at a time across windows. */
export function connectFolder(ctx: RootsContext, folder: string): Promise<FolderRoot> {
  return ctx.lock(() => connectFolderUnlocked(ctx, folder));
}
