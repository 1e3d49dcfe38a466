// The former single-folder design, as the folder roots still meet it: the unreachable former
// folder's record, each root's former paths, and old note ids mapped into a root.

import { kLegacyVaultKey } from "../native";
import { isUuid, kFolderDocIdPrefix, makeFolderDocId } from "../base/doc-id";
import { kLegacyMigratedKey, kLegacyUnavailableKey, legacyPathKey } from "./keys";
import type { FolderRoot } from "./registry";
import type { KeyValueStorage } from "../base/storage";

export interface LegacyUnavailable {
  path: string;
  placeholderId: string;
}

/** The record of an unreachable former folder; a value that breaks its rules counts as absent. */
export function readLegacyUnavailable(storage: KeyValueStorage): LegacyUnavailable | null {
  try {
    const value: unknown = JSON.parse(storage.getItem(kLegacyUnavailableKey) ?? "null");
    if (typeof value !== "object" || value === null) return null;
    const { path, placeholderId } = value as Record<string, unknown>;
    if (typeof path !== "string" || path === "" || !isUuid(placeholderId)) return null;
    return { path, placeholderId: placeholderId.toLowerCase() };
  } catch {
    return null;
  }
}

export function writeLegacyUnavailable(storage: KeyValueStorage, record: LegacyUnavailable): void {
  storage.setItem(
    kLegacyUnavailableKey,
    JSON.stringify({ path: record.path, placeholderId: record.placeholderId }),
  );
}

/** The former folder path a root took over: its own mark, or the old folder when it was migrated into it. */
export function legacyPathOf(storage: KeyValueStorage, rootId: string): string | null {
  const own = storage.getItem(legacyPathKey(rootId));
  if (own) return own;
  if (storage.getItem(kLegacyMigratedKey) === rootId)
    return storage.getItem(kLegacyVaultKey) || null;
  return null;
}

/** A root's former paths: its legacy path, then its path; empty ones and repeats dropped. */
export function formerPathsOf(
  storage: KeyValueStorage,
  root: Pick<FolderRoot, "id" | "path">,
): string[] {
  const paths: string[] = [];
  for (const path of [legacyPathOf(storage, root.id), root.path])
    if (path && !paths.includes(path)) paths.push(path);
  return paths;
}

/** The former paths, each plain and URI-encoded, repeats dropped: the old mirror key prefixes. */
export function mirrorPrefixesOf(paths: readonly string[]): string[] {
  const prefixes: string[] = [];
  for (const path of paths)
    for (const prefix of [path, encodeURIComponent(path)])
      if (!prefixes.includes(prefix)) prefixes.push(prefix);
  return prefixes;
}

/** Maps an old note id into the root: folder ids stay, others become its folder id, or undefined. */
export function legacyIdMapper(rootId: string): (id: string) => string | undefined {
  return (id) => {
    if (id.startsWith(kFolderDocIdPrefix)) return id;
    try {
      return makeFolderDocId(rootId, id);
    } catch {
      return undefined;
    }
  };
}

/** When an unavailable root stands for the former folder and no record says so, records it. */
export function recordUnavailablePlaceholder(storage: KeyValueStorage, root: FolderRoot): void {
  if (root.state !== "unavailable" || readLegacyUnavailable(storage)) return;
  const path = legacyPathOf(storage, root.id);
  if (path) writeLegacyUnavailable(storage, { path, placeholderId: root.id });
}
