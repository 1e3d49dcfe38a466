// A note world for tests: in-memory folders behind the fake bridge, a fresh IndexedDB for the
// creation times, and vault stores over them.

import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { createCreationTimeBook, type CreationTimeBook } from "../../roots";
import { memoryStorage, type MemoryStorage } from "../../roots/testing/memory-storage";
import { createVaultStore, type VaultStoreDeps } from "../vault-store";
import { memoryFolders, type MemoryFolders } from "./memory-folder";
import { memoryTimeBook } from "./memory-times";

export const kRootA = "0a0a0a0a-0000-4000-8000-00000000000a";
export const kRootB = "0b0b0b0b-0000-4000-8000-00000000000b";
export const kFolderA = "/home/u/Notes";
export const kFolderB = "/home/u/Work";

export interface NoteWorld {
  disk: MemoryFolders;
  storage: MemoryStorage;
  times: CreationTimeBook;
  deps: VaultStoreDeps;
  now: { value: number };
  warnings: unknown[][];
  /** Another page (window) over the same database and storage. */
  anotherPage(): CreationTimeBook;
}

/** Every world starts on an empty database of its own. */
export function noteWorld(
  seed: Record<string, string> = {},
  options: { memoryTimes?: boolean } = {},
): NoteWorld {
  (globalThis as { indexedDB: IDBFactory }).indexedDB = new IDBFactory();
  const disk = memoryFolders();
  const storage = memoryStorage(seed);
  const warnings: unknown[][] = [];
  const book = () =>
    createCreationTimeBook({
      hasIndexedDB: () => true,
      storage: () => storage,
      warn: (...items) => void warnings.push(items),
    });
  const times = options.memoryTimes ? memoryTimeBook() : book();
  const now = { value: 1_800_000_000_000 };
  return {
    disk,
    storage,
    times,
    now,
    warnings,
    deps: { vault: disk.vault, times, platform: () => "desktop", now: () => now.value },
    anotherPage: book,
  };
}

export const storeOf = (world: NoteWorld, folder = kFolderA, rootId: string | null = kRootA) =>
  createVaultStore(world.deps, folder, rootId);
