// Converting a root's stored page data from the former single-folder design, once per account
// (or once for no account): tab sets, creation times and, with an account, the folder mirror's
// keys. Old ids become the root's folder document ids; ids that cannot become one are dropped.

import type { RootsContext } from "./context";
import { gatherCreationTimes } from "./created-at";
import {
  folderTabsKey,
  kCreatedAtKey,
  kTabsRootsKey,
  metadataMigratedKey,
  mirrorKey,
} from "./keys";
import { formerPathsOf, legacyIdMapper, mirrorPrefixesOf } from "./legacy";
import type { FolderRoot } from "./registry";
import { rewriteTabSet } from "./tab-sets";
import type { KeyValueStorage } from "../base/storage";

export const kInvalidLegacyBaselineText = "Invalid legacy mirror baseline";
export const kInvalidLegacyCursorText = "Invalid legacy mirror cursor";

type IdMapper = (id: string) => string | undefined;

function copyMirrorKeys(
  storage: KeyValueStorage,
  userId: string,
  prefix: string,
  rootId: string,
  mapId: IdMapper,
): void {
  const baselineTarget = mirrorKey(userId, rootId, "baseline");
  const baseline = storage.getItem(mirrorKey(userId, prefix, "baseline"));
  if (baseline !== null && storage.getItem(baselineTarget) === null) {
    const value: unknown = JSON.parse(baseline);
    if (typeof value !== "object" || value === null || Array.isArray(value))
      throw new Error(kInvalidLegacyBaselineText);
    const mapped: Record<string, unknown> = {};
    for (const [id, entry] of Object.entries(value)) {
      const next = mapId(id);
      if (next !== undefined) mapped[next] = entry;
    }
    storage.setItem(baselineTarget, JSON.stringify(mapped));
  }

  const cursorTarget = mirrorKey(userId, rootId, "cursor");
  const cursor = storage.getItem(mirrorKey(userId, prefix, "cursor"));
  if (cursor !== null && storage.getItem(cursorTarget) === null) {
    const value = Number(cursor);
    if (cursor.trim() === "" || !Number.isFinite(value) || value < 0)
      throw new Error(kInvalidLegacyCursorText);
    storage.setItem(cursorTarget, String(value));
  }

  const remapsTarget = mirrorKey(userId, rootId, "remaps");
  const remaps = storage.getItem(mirrorKey(userId, prefix, "remaps"));
  if (remaps !== null && storage.getItem(remapsTarget) === null) {
    const value: unknown = JSON.parse(remaps);
    const pairs = Array.isArray(value) ? value : [];
    const mapped: { oldId: string; newId: string }[] = [];
    for (const pair of pairs) {
      const { oldId, newId } = (pair ?? {}) as Record<string, unknown>;
      if (typeof oldId !== "string" || typeof newId !== "string") continue;
      const [from, to] = [mapId(oldId), mapId(newId)];
      if (from !== undefined && to !== undefined) mapped.push({ oldId: from, newId: to });
    }
    storage.setItem(remapsTarget, JSON.stringify(mapped));
  }
}

/** Converts the root's stored page data once for the account (null: no account). */
export function migrateRootMetadata(
  ctx: RootsContext,
  root: FolderRoot,
  userId: string | null,
): void {
  const storage = ctx.storage();
  const mark = metadataMigratedKey(root.id, userId);
  if (storage.getItem(mark) === "true") return;
  const formerPaths = formerPathsOf(storage, root);
  const mapId = legacyIdMapper(root.id);

  for (const path of formerPaths) {
    ctx.convert(root.id, folderTabsKey(path), () => {
      const rewritten = rewriteTabSet(storage, folderTabsKey(path), mapId);
      if (rewritten !== null && storage.getItem(kTabsRootsKey) === null)
        storage.setItem(kTabsRootsKey, rewritten);
    });
  }
  ctx.convert(root.id, kCreatedAtKey, () =>
    gatherCreationTimes(storage, formerPaths, root.path, mapId),
  );
  if (userId) {
    // These failures reach the caller: the mirror must not start from half its old state.
    for (const prefix of mirrorPrefixesOf(formerPaths))
      copyMirrorKeys(storage, userId, prefix, root.id, mapId);
  }
  ctx.convert(root.id, mark, () => storage.setItem(mark, "true"));
}
