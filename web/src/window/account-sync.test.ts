import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "../native";
import { memoryStorage } from "../roots/testing/memory-storage";
import {
  createCloudStore,
  createCloudSync,
  memoryCloudRecords,
  type CloudRecords,
  type CloudStore,
} from "../sync";
import { fakeCloudService, type FakeCloudService } from "../sync/testing/fake-cloud-service";
import {
  createAccountSync,
  kNoSyncStatus,
  kReconnectingText,
  kRetryingSyncText,
  kStoreInitFailedLog,
  type AccountStores,
  type AccountSync,
} from "./account-sync";
import { createAppState, type AppStateStore } from "./app-state";

const T0 = Date.UTC(2025, 0, 2, 3, 4, 5);

/** A signed-in client as the window sees it in `AppState.sb`: the user it holds, changeable. */
interface FakeClient {
  uid: string | null;
  listeners: Set<() => void>;
  change(uid: string | null): void;
}
const client = (uid: string | null): FakeClient => {
  const made: FakeClient = {
    uid,
    listeners: new Set(),
    change(next) {
      made.uid = next;
      for (const listener of made.listeners) listener();
    },
  };
  return made;
};

interface World {
  service: FakeCloudService;
  state: AppStateStore;
  sync: AccountSync;
  opened: { uid: string; store: CloudStore; disposed: boolean }[];
  accounts: (CloudStore | null)[];
  refreshes: number;
  notes: string[];
  openedNotes: string[];
  /** A pending open is held until this is called, when set. */
  gate: { hold: boolean; release: (() => void)[] };
  failOpen: Error | null;
}

function world(): World {
  const service = fakeCloudService();
  const storage = memoryStorage();
  const records = new Map<string, CloudRecords>();
  const w: World = {
    service,
    state: createAppState(),
    sync: null as unknown as AccountSync,
    opened: [],
    accounts: [],
    refreshes: 0,
    notes: [],
    openedNotes: [],
    gate: { hold: false, release: [] },
    failOpen: null,
  };
  const stores: AccountStores = {
    userOf: (sb) => (sb as FakeClient).uid,
    watchUser: (sb, listener) => {
      (sb as FakeClient).listeners.add(listener);
      return () => void (sb as FakeClient).listeners.delete(listener);
    },
    async open({ uid }, hooks) {
      if (w.gate.hold) await new Promise<void>((go) => w.gate.release.push(go));
      if (w.failOpen) throw w.failOpen;
      const store = await createCloudStore({
        uid,
        scope: "account",
        sync: createCloudSync({ service, scope: "account", clock: systemClock }),
        openRecords: async (prefix) => {
          if (!records.has(prefix)) records.set(prefix, memoryCloudRecords());
          return records.get(prefix)!;
        },
        storage,
        clock: systemClock,
        now: () => Date.now(),
        ...hooks,
      });
      const entry = { uid, store, disposed: false };
      const dispose = store.dispose;
      store.dispose = () => {
        entry.disposed = true;
        dispose();
      };
      w.opened.push(entry);
      return store;
    },
  };
  w.sync = createAccountSync({
    stores,
    state: w.state,
    setAccount: (store) => void w.accounts.push(store),
    refresh: () => void (w.refreshes += 1),
    openNote: (id) => void w.openedNotes.push(id),
    notify: (text) => void w.notes.push(text),
    isHeld: () => false,
    warn: () => {},
  });
  w.sync.follow();
  return w;
}

const signIn = (w: World, made: FakeClient) => w.state.update({ sb: made, cloud: "on" });
const signOut = (w: World) => w.state.update({ sb: null, cloud: "signed-out" });
const note = (id: string, markdown: string) => ({
  id,
  title: id,
  markdown,
  createdAt: T0,
  updatedAt: T0,
  rev: 1,
});

beforeEach(() => void vi.useFakeTimers({ now: T0 }));
afterEach(() => void vi.useRealTimers());

describe("the window's account store", () => {
  it("is made for the signed-in user, stands as the account's notes and syncs at once", async () => {
    const w = world();
    expect(w.sync.view()).toEqual(kNoSyncStatus);
    signIn(w, client("alice"));
    await vi.advanceTimersByTimeAsync(0);
    expect(w.opened.map((o) => o.uid)).toEqual(["alice"]);
    expect(w.accounts).toEqual([w.opened[0]!.store]);
    expect(w.sync.store()).toBe(w.opened[0]!.store);
    expect(w.service.count("pull_documents")).toBe(1);
    expect(w.sync.view()).toEqual({ status: "synced", dirty: 0, detail: "", rejected: 0 });
    // A settled cycle lists the window's notes again from the cache.
    expect(w.refreshes).toBe(1);
    w.sync.dispose();
  });

  it("sends the last edit, then drops the store and its status on sign-out", async () => {
    const w = world();
    signIn(w, client("alice"));
    await vi.advanceTimersByTimeAsync(0);
    const { store } = w.opened[0]!;
    store.put(note("n", "typed just before signing out"));
    signOut(w);
    expect(w.accounts).toEqual([store, null]);
    expect(w.sync.store()).toBeNull();
    expect(w.sync.view()).toEqual(kNoSyncStatus);
    await vi.advanceTimersByTimeAsync(0);
    expect(w.service.rows.get("n")?.markdown).toBe("typed just before signing out");
    expect(w.opened[0]!.disposed).toBe(true);
    // No cycle of the dropped store runs any more.
    const calls = w.service.calls.length;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(w.service.calls.length).toBe(calls);
  });

  it("makes a new store on a user change, and only syncs on a change for the same user", async () => {
    const w = world();
    const made = client("alice");
    signIn(w, made);
    await vi.advanceTimersByTimeAsync(0);
    const pulls = w.service.count("pull_documents");
    made.change("alice");
    await vi.advanceTimersByTimeAsync(0);
    expect(w.opened.map((o) => o.uid)).toEqual(["alice"]);
    expect(w.service.count("pull_documents")).toBe(pulls + 1);
    made.change("bob");
    await vi.advanceTimersByTimeAsync(0);
    expect(w.opened.map((o) => [o.uid, o.disposed])).toEqual([
      ["alice", true],
      ["bob", false],
    ]);
    expect(w.sync.store()).toBe(w.opened[1]!.store);
    w.sync.dispose();
    expect(w.opened[1]!.disposed).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(w.opened[1]!.disposed).toBe(true);
  });

  it("disposes a store that finished opening after its user signed out", async () => {
    const w = world();
    w.gate.hold = true;
    signIn(w, client("alice"));
    await vi.advanceTimersByTimeAsync(0);
    signOut(w);
    w.gate.release.forEach((go) => go());
    await vi.advanceTimersByTimeAsync(0);
    expect(w.opened.map((o) => [o.uid, o.disposed])).toEqual([["alice", true]]);
    expect(w.accounts).toEqual([]);
    expect(w.sync.store()).toBeNull();
  });

  it("reports a store that cannot start as a sync error and the cloud as failed", async () => {
    const w = world();
    w.failOpen = new Error("QuotaExceededError: the quota has been exceeded");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    signIn(w, client("alice"));
    await vi.advanceTimersByTimeAsync(0);
    expect(warn).toHaveBeenCalledWith(kStoreInitFailedLog, w.failOpen);
    warn.mockRestore();
    expect(w.sync.view()).toEqual({
      status: "error",
      dirty: 0,
      detail: "Couldn't start sync — your browser storage is full. Free up space and try again.",
    });
    expect(w.state.get().cloud).toBe("error");
    // The retry builds the store again.
    w.failOpen = null;
    await w.sync.retry();
    await vi.advanceTimersByTimeAsync(0);
    expect(w.notes).toEqual([kReconnectingText]);
    expect(w.sync.view().status).toBe("synced");
  });

  it("hands the store's statuses on with their counts", async () => {
    const w = world();
    signIn(w, client("alice"));
    await vi.advanceTimersByTimeAsync(0);
    const { store } = w.opened[0]!;
    w.service.refuse.set("n", "too_large");
    store.put(note("n", "x"));
    await store.flushNow();
    expect(w.sync.view()).toEqual({
      status: "blocked",
      dirty: 1,
      detail:
        "1 note could not sync — Saved on this device. Open or export the original, then retry.",
      rejected: 1,
    });
    w.service.failNext({ status: 0, code: "network_error", message: "Failed to fetch" });
    await store.syncNow();
    expect(w.sync.view()).toMatchObject({ status: "offline", dirty: 1, rejected: 1 });
    w.sync.dispose();
  });
});

describe("the account row's retry", () => {
  it("opens the first refused note, else syncs now and words a failure", async () => {
    const w = world();
    signIn(w, client("alice"));
    await vi.advanceTimersByTimeAsync(0);
    const { store } = w.opened[0]!;
    w.service.refuse.set("n", "too_large");
    store.put(note("n", "x"));
    await store.flushNow();
    await w.sync.retry();
    expect(w.openedNotes).toEqual(["n"]);
    expect(w.notes).toEqual([]);

    await store.retryRejectedWrites("n");
    w.service.refuse.clear();
    await store.retryRejectedWrites();
    w.service.failNext({ status: 401, code: "bad_jwt", message: "JWT expired" });
    await w.sync.retry();
    expect(w.notes).toEqual([
      kRetryingSyncText,
      "Couldn't sync your notes — sign in and try again.",
    ]);
    expect(w.sync.view().status).toBe("error");
    await w.sync.retry();
    expect(w.sync.view().status).toBe("synced");
    w.sync.dispose();
  });
});
