// The single folder of the former single-folder design, kept under one storage key. Nothing
// writes it any more; the folder-root migration and the capture page read it.

import type { KeyValueStorage } from "../base/storage";

export const kLegacyVaultKey = "orvane4:vault";

export interface LegacyVaultPath {
  getVaultPath(): string | null;
  setVaultPath(path: string): void;
}

/** `storage` is asked for on every use: reaching the page's storage can itself throw. */
export function createLegacyVaultPath(storage: () => KeyValueStorage): LegacyVaultPath {
  return {
    getVaultPath() {
      try {
        return storage().getItem(kLegacyVaultKey);
      } catch {
        return null;
      }
    },
    setVaultPath(path) {
      try {
        if (path) storage().setItem(kLegacyVaultKey, path);
        else storage().removeItem(kLegacyVaultKey);
      } catch {
        // A full or blocked storage loses only this hint.
      }
    },
  };
}
