// An account store over the fake service, with its own memory records and storage: one
// "device" per call. Timers come from the test (fake timers through the system clock, or a
// clock that never fires when the test drives every cycle itself).

import { systemClock, type Clock } from "../../native";
import { memoryStorage, type MemoryStorage } from "../../roots/testing/memory-storage";
import { memoryCloudRecords, type CloudRecords } from "../cloud-records";
import { createCloudStore, type CloudStore, type CloudStoreDeps } from "../cloud-store";
import { createCloudSync, type SyncScope } from "../cloud-sync";
import type { CloudStatus } from "../status-texts";
import type { FakeCloudService } from "./fake-cloud-service";

export const stillClock: Clock = {
  sleep: () => new Promise(() => {}),
  after: () => () => {},
};

export interface Device {
  store: CloudStore;
  storage: MemoryStorage;
  records: Map<string, CloudRecords>;
  statuses: [CloudStatus, string][];
  acknowledged: string[][];
}

export async function device(
  service: FakeCloudService,
  options: Partial<CloudStoreDeps> & { clock?: Clock; now?: () => number; scope?: SyncScope } = {},
): Promise<Device> {
  const storage = options.storage ? (options.storage as MemoryStorage) : memoryStorage();
  const records = new Map<string, CloudRecords>();
  const statuses: [CloudStatus, string][] = [];
  const acknowledged: string[][] = [];
  const clock = options.clock ?? systemClock;
  const store = await createCloudStore({
    uid: "u1",
    scope: "account",
    sync: createCloudSync({ service, scope: options.scope ?? "account", clock }),
    openRecords: async (prefix) => {
      if (!records.has(prefix)) records.set(prefix, memoryCloudRecords());
      return records.get(prefix)!;
    },
    clock,
    now: options.now ?? (() => Date.now()),
    onAcknowledgedWrites: (ids) => void acknowledged.push(ids),
    ...options,
    storage,
    onStatus: (status, detail) => {
      statuses.push([status, detail]);
      options.onStatus?.(status, detail);
    },
  });
  return { store, storage, records, statuses, acknowledged };
}

export const note = (id: string, markdown: string, updatedAt: number, rev = 1) => ({
  id,
  title: id,
  markdown,
  createdAt: updatedAt,
  updatedAt,
  rev,
});
