// What the folder-root functions need from the page, as interfaces: storage, the vault client,
// the platform, the clock, UUIDs and Web Locks. `index.ts` binds them to the page; tests pass
// in-memory ones.

import type { Platform, VaultClient } from "../native";
import { createConversions, type RunConversion } from "./conversion";
import { createRootsLock, type LockManagerLike, type RootsLock } from "./lock";
import type { KeyValueStorage } from "../base/storage";

export interface RootsDeps {
  /** Asked for on every use: reaching the page's storage can itself fail. */
  storage: () => KeyValueStorage;
  vault: Pick<VaultClient, "vaultCanonicalPath" | "vaultRead" | "vaultWrite">;
  platform: () => Platform;
  now: () => number;
  /** A fresh random UUID. */
  uuid: () => string;
  /** The browser's Web Locks, when it has them. */
  locks: () => LockManagerLike | undefined;
  /** Console warnings; never handed a credential. */
  warn: (text: string, detail?: unknown) => void;
}

export interface RootsContext extends RootsDeps {
  lock: RootsLock;
  convert: RunConversion;
}

export function createRootsContext(deps: RootsDeps): RootsContext {
  return {
    ...deps,
    lock: createRootsLock(deps.locks),
    convert: createConversions(deps.storage, deps.warn),
  };
}
