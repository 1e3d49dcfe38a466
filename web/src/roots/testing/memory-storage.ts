import type { KeyValueStorage } from "../../base/storage";
// Storage in memory, shared by every "page" a test makes over it, the way windows share the
// webview's storage.

export interface MemoryStorage extends KeyValueStorage {
  data: Map<string, string>;
  /** Keys whose writes fail, as a full storage does. */
  failWrites: Set<string>;
}

export function memoryStorage(seed: Record<string, string> = {}): MemoryStorage {
  const data = new Map(Object.entries(seed));
  const failWrites = new Set<string>();
  return {
    data,
    failWrites,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => {
      if (failWrites.has(key)) throw new Error("QuotaExceededError");
      data.set(key, String(value));
    },
    removeItem: (key) => void data.delete(key),
  };
}
