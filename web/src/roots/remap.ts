// Old note ids of the former single folder, met in a route or a stored tab: answered as the
// migrated root's folder document id once the note list holds that note and the old id is no
// longer the note's own (or the account's mirror already knows the note under either id).

import { kFolderDocIdPrefix, makeFolderDocId } from "../base/doc-id";
import { kLegacyMigratedKey, mirrorKey } from "./keys";
import { formerPathsOf, mirrorPrefixesOf } from "./legacy";
import type { FolderRoot } from "./registry";
import type { KeyValueStorage } from "../base/storage";

export interface ListedNote {
  id: string;
  deleted?: boolean;
}

const finite = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);

function baselineHolds(
  storage: KeyValueStorage,
  userId: string,
  prefix: string,
  id: string,
): boolean {
  const text = storage.getItem(mirrorKey(userId, prefix, "baseline"));
  if (text === null) return false;
  const baseline: unknown = JSON.parse(text);
  if (typeof baseline !== "object" || baseline === null || !Object.hasOwn(baseline, id))
    return false;
  const entry = (baseline as Record<string, unknown>)[id] as Record<string, unknown> | null;
  return (
    entry !== null &&
    typeof entry === "object" &&
    finite(entry.rev) &&
    entry.rev > 0 &&
    finite(entry.localMtime) &&
    finite(entry.serverTs)
  );
}

export function remapLegacyDocId(
  id: string,
  roots: readonly FolderRoot[],
  notes: readonly ListedNote[],
  storage: KeyValueStorage,
  userId: string | null,
): string {
  if (id.startsWith(kFolderDocIdPrefix)) return id;
  try {
    const migrated = storage.getItem(kLegacyMigratedKey);
    const root = roots.find((candidate) => candidate.id === migrated && candidate.path);
    if (!root) return id;
    const candidate = makeFolderDocId(root.id, id);
    if (!notes.some((note) => note.id === candidate && !note.deleted)) return id;
    if (!notes.some((note) => note.id === id)) return candidate;
    if (!userId) return id;
    const known =
      mirrorPrefixesOf(formerPathsOf(storage, root)).some((prefix) =>
        baselineHolds(storage, userId, prefix, id),
      ) || baselineHolds(storage, userId, root.id, candidate);
    return known ? candidate : id;
  } catch {
    return id;
  }
}
