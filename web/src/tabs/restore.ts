// The tab list kept across starts. Only the window `main` (or a browser page, which has no
// label) reads and writes it: a second window starts with no tabs and leaves main's alone.

import { parseFolderDocId } from "../base/doc-id";
import { kTabsRootsKey } from "../roots";

export const kTabsWebKey = "orvane4:tabs:web";

export interface StoredTabs {
  tabs: string[];
  active: string | null;
}

export function keepsTabs(label: string | null): boolean {
  return label === null || label === "main";
}

export function tabsKey(desktop: boolean): string {
  return desktop ? kTabsRootsKey : kTabsWebKey;
}

/** The stored record; anything but {tabs: [text…], active: text|null} counts as nothing stored. */
export function parseStoredTabs(text: string | null): StoredTabs {
  if (text === null) return { tabs: [], active: null };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { tabs: [], active: null };
  }
  if (typeof value !== "object" || value === null) return { tabs: [], active: null };
  const record = value as { tabs?: unknown; active?: unknown };
  const tabs = Array.isArray(record.tabs)
    ? record.tabs.filter((id): id is string => typeof id === "string" && id !== "")
    : [];
  const unique = tabs.filter((id, k) => tabs.indexOf(id) === k);
  return { tabs: unique, active: typeof record.active === "string" ? record.active : null };
}

/** What is written back; null (nothing written) with no tab and no active note. */
export function serializeTabs(tabs: readonly string[], active: string | null): string | null {
  if (tabs.length === 0 && active === null) return null;
  return JSON.stringify({ tabs, active });
}

export interface RestoreRoot {
  id: string;
  state: string;
}

export interface RestoreInput {
  /** In the desktop shell with folder roots. */
  withRoots: boolean;
  stored: string | null;
  /** The note the address names, its id already remapped to the current root ids. */
  addressed: string | null;
  roots: readonly RestoreRoot[];
  /** Outside folder roots: whether a note exists. */
  exists(id: string): boolean;
  /** Outside folder roots: the newest note, the last fallback for the active one. */
  newest: string | null;
}

export interface Restored {
  tabs: string[];
  active: string | null;
  /** The folder root to select (desktop with roots only). */
  selectedRootId: string | null;
}

export function restoreTabs(input: RestoreInput): Restored {
  const stored = parseStoredTabs(input.stored);
  if (input.withRoots) {
    const tabs = stored.tabs.slice();
    if (input.addressed !== null && !tabs.includes(input.addressed)) tabs.push(input.addressed);
    const active =
      input.addressed ??
      (stored.active !== null && tabs.includes(stored.active) ? stored.active : (tabs[0] ?? null));
    const rootOfActive = active === null ? null : (parseFolderDocId(active)?.rootId ?? null);
    let selectedRootId: string | null = null;
    if (rootOfActive !== null && input.roots.some((root) => root.id === rootOfActive))
      selectedRootId = rootOfActive;
    else if (tabs.length === 0)
      selectedRootId =
        (input.roots.find((root) => root.state !== "unavailable") ?? input.roots[0])?.id ?? null;
    return { tabs, active, selectedRootId };
  }
  const tabs = stored.tabs.filter((id) => input.exists(id));
  const active =
    input.addressed ??
    (stored.active !== null && tabs.includes(stored.active)
      ? stored.active
      : (tabs[0] ?? input.newest));
  if (active !== null && !tabs.includes(active)) tabs.push(active);
  return { tabs, active, selectedRootId: null };
}
