// Stored tab sets ({tabs, active}) as the folder-root conversions rewrite them.

import { makeFolderDocId, parseFolderDocId } from "../base/doc-id";
import type { KeyValueStorage } from "../base/storage";

export const kInvalidTabSetText = "Invalid tab set";

interface TabSet {
  tabs: string[];
  active: string | null;
}

function parseTabSet(text: string): TabSet {
  const value: unknown = JSON.parse(text);
  if (typeof value !== "object" || value === null || Array.isArray(value))
    throw new Error(kInvalidTabSetText);
  const { tabs, active } = value as Record<string, unknown>;
  if (!Array.isArray(tabs) || !tabs.every((tab) => typeof tab === "string"))
    throw new Error(kInvalidTabSetText);
  return { tabs, active: typeof active === "string" ? active : null };
}

/**
 * Rewrites the tab set under `key` with each id mapped (undefined drops a tab, and clears the
 * active id). Answers the rewritten set, or null when the key holds none.
 */
export function rewriteTabSet(
  storage: KeyValueStorage,
  key: string,
  mapId: (id: string) => string | undefined,
): string | null {
  const text = storage.getItem(key);
  if (text === null) return null;
  const set = parseTabSet(text);
  const tabs: string[] = [];
  for (const tab of set.tabs) {
    const mapped = mapId(tab);
    if (mapped !== undefined && !tabs.includes(mapped)) tabs.push(mapped);
  }
  const rewritten = JSON.stringify({
    tabs,
    active: set.active === null ? null : (mapId(set.active) ?? null),
  });
  storage.setItem(key, rewritten);
  return rewritten;
}

/** Moves ids of one root to another; every other id stays. */
export function rootIdRewriter(fromRootId: string, toRootId: string): (id: string) => string {
  return (id) => {
    const parsed = parseFolderDocId(id);
    return parsed && parsed.rootId === fromRootId ? makeFolderDocId(toRootId, parsed.path) : id;
  };
}
