// The account stores of this page: the user of the page's service client, and a store over that
// client with the page's IndexedDB (in memory where the page has none), window storage and its
// storage event, the system clock and the browser's online event. The desktop shell's store
// holds account notes only: folder notes are the folder mirrors' to sync.

import type { KeyValueStorage } from "../base/storage";
import { systemClock } from "../native";
import type { ServiceClient } from "../service";
import { createCloudStore, createCloudSync, memoryCloudRecords, openCloudRecords } from "../sync";
import type { AccountStores } from "./account-sync";

export const kNoPageStorageText = "This page has no storage";

export interface AccountStoresPage {
  target: EventTarget;
  storage(): KeyValueStorage | null;
}

const clientOf = (sb: unknown) => sb as ServiceClient;

export function pageAccountStores(page: AccountStoresPage, desktop: boolean): AccountStores {
  const scope = desktop ? "account" : "all";
  const listen = (type: string, listener: (event: Event) => void) => {
    page.target.addEventListener(type, listener);
    return () => page.target.removeEventListener(type, listener);
  };
  return {
    userOf: (sb) => clientOf(sb).auth.storedSession()?.user.id ?? null,
    watchUser: (sb, listener) => clientOf(sb).auth.onChange(() => listener()),
    async open({ uid, sb }, hooks) {
      const storage = page.storage();
      if (!storage) throw new Error(kNoPageStorageText);
      const idb = (globalThis as { indexedDB?: unknown }).indexedDB;
      const hasIndexedDB = typeof idb === "object" && idb !== null;
      return createCloudStore({
        uid,
        scope,
        sync: createCloudSync({ service: clientOf(sb), scope, clock: systemClock }),
        openRecords: (prefix) =>
          hasIndexedDB ? openCloudRecords(prefix) : Promise.resolve(memoryCloudRecords()),
        storage,
        watchStorage: (listener) =>
          listen("storage", (event) => listener((event as StorageEvent).key ?? null)),
        clock: systemClock,
        now: () => Date.now(),
        online: () =>
          (globalThis as { navigator?: { onLine?: boolean } }).navigator?.onLine ?? true,
        onOnline: (listener) => listen("online", listener),
        warn: (text, detail) => console.warn(text, detail ?? ""),
        ...hooks,
      });
    },
  };
}
