// Changing one registered root: merging changes into it, or removing it. Each is one
// read-modify-write under the registry lock.

import type { RootsContext } from "./context";
import { recordUnavailablePlaceholder } from "./legacy";
import {
  kFolderNotConnectedText,
  readRootRegistry,
  writeRootRegistry,
  type FolderRoot,
} from "./registry";

export type RootChanges = Partial<Omit<FolderRoot, "id">>;

/** Merges changes into the root with exactly this id and writes the registry. */
export function patchRoot(
  ctx: RootsContext,
  id: string,
  changes: RootChanges,
): Promise<FolderRoot> {
  return ctx.lock(async () => {
    const storage = ctx.storage();
    const roots = readRootRegistry(storage);
    const index = roots.findIndex((root) => root.id === id);
    if (index < 0) throw new Error(kFolderNotConnectedText);
    const patched: FolderRoot = { ...roots[index]!, ...changes, id: roots[index]!.id };
    roots[index] = patched;
    writeRootRegistry(storage, roots);
    return patched;
  });
}

/**
 * Removes the root from the registry. An unavailable root that stands for the former folder is
 * recorded first, so connecting that folder later still takes its place.
 */
export function removeRoot(ctx: RootsContext, id: string): Promise<void> {
  return ctx.lock(async () => {
    const storage = ctx.storage();
    const roots = readRootRegistry(storage);
    const removed = roots.find((root) => root.id === id);
    if (!removed) return;
    recordUnavailablePlaceholder(storage, removed);
    writeRootRegistry(
      storage,
      roots.filter((root) => root !== removed),
    );
  });
}
