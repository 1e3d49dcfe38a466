// The root registry: the connected folders, in display order, as one JSON array in storage.
// A registry that breaks the rules is refused whole and never repaired here; fields this code
// does not know stay on their element when it is read and written back.

import { isUuid } from "../base/doc-id";
import { kRootsKey } from "./keys";
import type { KeyValueStorage } from "../base/storage";

export const kInvalidRegistryText = "Invalid folder registry";
export const kFolderNotConnectedText = "Folder not connected";

export const kRootStates = [
  "local",
  "syncing",
  "restoring",
  "synced",
  "revoked",
  "error",
  "unavailable",
] as const;
export type RootState = (typeof kRootStates)[number];

export interface FolderRoot {
  /** The folder's root id, lower case; equals the `rootId` of its identity file. */
  id: string;
  /** The `vault` text of every vault command for this root. */
  path: string;
  name: string;
  sync: boolean;
  state: RootState;
  [field: string]: unknown;
}

/** The display name of a folder path: its last segment, or the whole path when that is empty. */
export function rootNameOf(path: string): string {
  const trimmed = path.replace(/\/+$/, "");
  const last = trimmed.slice(trimmed.lastIndexOf("/") + 1);
  return last === "" ? path : last;
}

const nonEmptyText = (value: unknown): value is string => typeof value === "string" && value !== "";

function isRootElement(value: unknown): value is FolderRoot {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const root = value as Record<string, unknown>;
  return (
    isUuid(root.id) &&
    nonEmptyText(root.path) &&
    nonEmptyText(root.name) &&
    typeof root.sync === "boolean" &&
    (kRootStates as readonly unknown[]).includes(root.state)
  );
}

/** The registry held by a stored text (null: none stored). A text that is not JSON fails with the parser's error. */
export function parseRootRegistry(text: string | null): FolderRoot[] {
  if (text === null) return [];
  const value: unknown = JSON.parse(text);
  if (!Array.isArray(value)) throw new Error(kInvalidRegistryText);
  const seen = new Set<string>();
  return value.map((element: unknown) => {
    if (!isRootElement(element)) throw new Error(kInvalidRegistryText);
    const id = element.id.toLowerCase();
    if (seen.has(id)) throw new Error(kInvalidRegistryText);
    seen.add(id);
    return { ...element, id };
  });
}

export function readRootRegistry(storage: KeyValueStorage): FolderRoot[] {
  return parseRootRegistry(storage.getItem(kRootsKey));
}

export function writeRootRegistry(storage: KeyValueStorage, roots: readonly FolderRoot[]): void {
  storage.setItem(kRootsKey, JSON.stringify(roots));
}
