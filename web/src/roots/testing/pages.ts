// Pages over one shared storage and one shared lock manager, the way windows share them.

import type { Platform } from "../../native";
import { createFolderRoots, type FolderRoots } from "../folder-roots";
import type { LockManagerLike } from "../lock";
import { memoryStorage, type MemoryStorage } from "./memory-storage";
import { memoryVault, type MemoryVault } from "./memory-vault";

/** Exclusive locks by name, first come first served, like `navigator.locks`. */
export function memoryLocks(): LockManagerLike & { requests: string[] } {
  const tails = new Map<string, Promise<unknown>>();
  const requests: string[] = [];
  return {
    requests,
    request<T>(name: string, callback: () => Promise<T>): Promise<T> {
      requests.push(name);
      const turn = (tails.get(name) ?? Promise.resolve()).then(callback);
      tails.set(
        name,
        turn.catch(() => undefined),
      );
      return turn;
    },
  };
}

/** UUIDs in order: 00000000-0000-4000-8000-000000000001, …002, … */
export function countingUuids(): () => string {
  let next = 0;
  return () => `00000000-0000-4000-8000-${String(++next).padStart(12, "0")}`;
}

export interface World {
  storage: MemoryStorage;
  disk: MemoryVault;
  locks: ReturnType<typeof memoryLocks> | undefined;
  uuid: () => string;
  warnings: string[];
  now: { value: number };
  /** A new page (window) over the shared storage, disk and locks. */
  page(options?: { platform?: Platform }): FolderRoots;
}

export function world(options: { locks?: boolean; seed?: Record<string, string> } = {}): World {
  const storage = memoryStorage(options.seed);
  const disk = memoryVault();
  const locks = options.locks === false ? undefined : memoryLocks();
  const uuid = countingUuids();
  const warnings: string[] = [];
  const now = { value: 1_700_000_000_000 };
  return {
    storage,
    disk,
    locks,
    uuid,
    warnings,
    now,
    page: (pageOptions = {}) =>
      createFolderRoots({
        storage: () => storage,
        vault: disk.vault,
        platform: () => pageOptions.platform ?? "desktop",
        now: () => now.value,
        uuid,
        locks: () => locks,
        warn: (text) => void warnings.push(text),
      }),
  };
}

export const idOf = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
