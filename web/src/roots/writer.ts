// Per-device marks of a root: the writer credential the online account issued for it, and the
// adoption-pending mark of a migrated root. The credential is a secret: nothing here logs it.

import { isUuid } from "../base/doc-id";
import { adoptionPendingKey, mirrorKey, rootWriterKey } from "./keys";
import { formerPathsOf, mirrorPrefixesOf } from "./legacy";
import type { FolderRoot } from "./registry";
import type { KeyValueStorage } from "../base/storage";

export const kInvalidCredentialOwnerText = "Invalid folder credential owner";

export interface RootWriter {
  writer: string;
  generation: number;
}

function ownerKey(userId: string, rootId: string): string {
  if (typeof userId !== "string" || userId === "" || !isUuid(rootId))
    throw new Error(kInvalidCredentialOwnerText);
  return rootWriterKey(userId, rootId.toLowerCase());
}

/** Whether a value is a usable credential: a non-empty writer and a generation above 0. */
export function isRootWriter(value: unknown): value is RootWriter {
  if (typeof value !== "object" || value === null) return false;
  const { writer, generation } = value as Record<string, unknown>;
  return (
    typeof writer === "string" &&
    writer !== "" &&
    Number.isInteger(generation) &&
    (generation as number) > 0
  );
}

export function readRootWriter(
  storage: KeyValueStorage,
  userId: string,
  rootId: string,
): RootWriter | null {
  const text = storage.getItem(ownerKey(userId, rootId));
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return isRootWriter(value) ? { writer: value.writer, generation: value.generation } : null;
  } catch {
    return null;
  }
}

/** Stores the credential, or removes it for null. */
export function writeRootWriter(
  storage: KeyValueStorage,
  userId: string,
  rootId: string,
  credential: RootWriter | null,
): void {
  const key = ownerKey(userId, rootId);
  if (credential === null) storage.removeItem(key);
  else
    storage.setItem(
      key,
      JSON.stringify({ writer: credential.writer, generation: credential.generation }),
    );
}

export const isAdoptionPending = (storage: KeyValueStorage, rootId: string): boolean =>
  storage.getItem(adoptionPendingKey(rootId)) === "true";

export function clearAdoptionPending(storage: KeyValueStorage, rootId: string): void {
  storage.removeItem(adoptionPendingKey(rootId));
}

/** Whether a mirror baseline exists under any former path of the root, plain or URI-encoded. */
export function hasLegacyMirror(
  storage: KeyValueStorage,
  root: Pick<FolderRoot, "id" | "path">,
  userId: string,
): boolean {
  return mirrorPrefixesOf(formerPathsOf(storage, root)).some(
    (prefix) => storage.getItem(mirrorKey(userId, prefix, "baseline")) !== null,
  );
}
