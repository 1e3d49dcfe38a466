// The account store: the signed-in user's account notes cached on this device and kept in step
// with the service. One cycle runs at a time (the service client's `serialCycle`): pull from
// the cursor and merge, push what is dirty, now and then compare every (id, rev) with the
// service, then settle a status. A network failure leaves the store "offline" and the next
// cycle runs as usual; any other failure halts it with "error" until `syncNow`.
//
// The cursor is only ever the highest `updatedAt` a pull answered: the service stamps every
// write on its own clock, so a device's clock, a pushed time or a fetch by id never moves it.

import { remoteWins } from "../docmodel";
import type { Clock } from "../native";
import { serialCycle } from "../service";
import { readStored, writeStored, type KeyValueStorage } from "../base/storage";
import { isLocalOnly, type CloudNote } from "./cloud-note";
import { cloudKeys, cloudPrefix, kActiveUidKey, type StoreScope } from "./cloud-keys";
import type { CloudRecords, RecordKind } from "./cloud-records";
import type { CloudSync, Reconciliation } from "./cloud-sync";
import { buildConflictCopy, webSha256Hex, type Sha256Hex } from "./conflict-copy";
import { failureText, isNetworkFailure } from "./errors";
import {
  sanitizedReason,
  settledStatus,
  type CloudStatus,
  type StatusReport,
} from "./status-texts";

export const kPushDebounceMs = 800;
export const kSyncIntervalMs = 15_000;
export const kRevSweepMs = 300_000;
export const kOutsideAccountRootText = "outside_account_root";
export const kUnsyncedEditsText =
  "This note has unsynced edits. Sync or export them before permanent deletion.";
export const kNoReconciliationText = "No pending sync reconciliation for this note";
export const kReconciliationUnavailableText = "Sync reconciliation is unavailable";
export const kUnverifiedResolutionText = "Resolved sync documents could not be verified";
export const kNewerEditDuringResolutionText = "A newer local edit arrived during reconciliation";

export interface RejectedWrite {
  id: string;
  reason: string;
}

export interface KeepServerOutcome {
  /** A newer local edit arrived meanwhile: it stays pending, nothing else changed. */
  newerPending: boolean;
  canonical: CloudNote;
  recoveryDocId: string;
}

export interface CloudStore {
  list(): Promise<CloudNote[]>;
  get(id: string): CloudNote | undefined;
  put(note: CloudNote): void;
  remove(id: string): void;
  cachedList(): CloudNote[];
  cachedHiddenNoteIds(): string[];
  status(): StatusReport;
  dirtyCount(): number;
  rejectedWrites(): RejectedWrite[];
  rejectedCount(): number;
  retryRejectedWrites(id?: string): Promise<void>;
  reconciliations(): Reconciliation[];
  keepServerForReconciliation(id: string): Promise<KeepServerOutcome>;
  getPermanentDeleteBasis(id: string): CloudNote | undefined;
  acknowledgePermanentDelete(id: string, basis: CloudNote): Promise<boolean>;
  markTrashed(id: string, time: number | null): void;
  refreshFromServer(ids: readonly string[]): Promise<void>;
  acceptFromServer(note: CloudNote): Promise<void>;
  isPendingPush(id: string): boolean;
  buildConflictCopy(note: CloudNote, localOnly?: boolean): Promise<CloudNote>;
  syncNow(): Promise<void>;
  flushNow(): Promise<void>;
  /** Settles once every write so far is in the records. */
  persisted(): Promise<void>;
  dispose(): void;
}

export interface CloudStoreDeps {
  uid: string;
  scope: StoreScope;
  sync: CloudSync;
  /** The records of a store prefix (this store's, or a former user's to clear). */
  openRecords(prefix: string): Promise<CloudRecords>;
  storage: KeyValueStorage;
  /** Window storage changes made by other windows: the key changed (null: all). */
  watchStorage?: (listener: (key: string | null) => void) => () => void;
  clock: Clock;
  now: () => number;
  sha256?: Sha256Hex;
  online?: () => boolean;
  onOnline?: (listener: () => void) => () => void;
  onStatus?: (status: CloudStatus, detail: string) => void;
  onReconciliations?: (reconciliations: Reconciliation[]) => void;
  onAcknowledgedWrites?: (ids: string[]) => void;
  /** The note open in the editor, which the rev sweep leaves alone. */
  isHeld?: (id: string) => boolean;
  warn?: (text: string, detail?: unknown) => void;
  pushDebounceMs?: number;
  intervalMs?: number;
  sweepMs?: number;
}

const parseJson = <T>(text: string | null, fallback: T): T => {
  if (text === null) return fallback;
  try {
    const value: unknown = JSON.parse(text);
    return (value ?? fallback) as T;
  } catch {
    return fallback;
  }
};

const sameNote = (a: CloudNote | undefined, b: CloudNote | undefined) =>
  JSON.stringify(a ?? null) === JSON.stringify(b ?? null);

const isOpen = (r: Reconciliation) => r.status === undefined || r.status === "open";

/** A former user's keys and records go when that user left nothing unsynced. */
async function dropFormerUser(deps: CloudStoreDeps): Promise<void> {
  const former = readStored(deps.storage, kActiveUidKey);
  writeStored(deps.storage, kActiveUidKey, deps.uid);
  if (former === null || former === deps.uid) return;
  const prefix = cloudPrefix(former, deps.scope);
  const keys = cloudKeys(prefix);
  if (parseJson<string[]>(readStored(deps.storage, keys.dirty), []).length > 0) return;
  try {
    const records = await deps.openRecords(prefix);
    try {
      if ((await records.all("pending")).length > 0) return;
      await records.clear();
    } finally {
      records.close();
    }
  } catch (error) {
    deps.warn?.("[cloud] former store not cleared:", error);
    return;
  }
  for (const key of Object.values(keys)) writeStored(deps.storage, key, null);
}

export async function createCloudStore(deps: CloudStoreDeps): Promise<CloudStore> {
  const prefix = cloudPrefix(deps.uid, deps.scope);
  const keys = cloudKeys(prefix);
  const sha256 = deps.sha256 ?? webSha256Hex;
  const online = deps.online ?? (() => true);
  const debounceMs = deps.pushDebounceMs ?? kPushDebounceMs;
  const intervalMs = deps.intervalMs ?? kSyncIntervalMs;
  const sweepMs = deps.sweepMs ?? kRevSweepMs;
  await dropFormerUser(deps);
  const records = await deps.openRecords(prefix);

  const docs = new Map<string, CloudNote>();
  const pending = new Map<string, CloudNote>();
  let dirty = new Set<string>();
  let rejected = new Map<string, string>();
  let reconciliations: Reconciliation[] = [];
  let cursor = 0;
  let changeCount = 0;

  const readSmallKeys = () => {
    cursor = Number(readStored(deps.storage, keys.cursor) ?? 0) || 0;
    dirty = new Set(parseJson<string[]>(readStored(deps.storage, keys.dirty), []));
    rejected = new Map(parseJson<[string, string][]>(readStored(deps.storage, keys.rejected), []));
    reconciliations = parseJson<Reconciliation[]>(
      readStored(deps.storage, keys.reconciliations),
      [],
    );
    changeCount = Number(readStored(deps.storage, keys.changes) ?? 0) || 0;
  };
  const readRecords = async () => {
    const [cached, waiting] = await Promise.all([records.all("docs"), records.all("pending")]);
    docs.clear();
    pending.clear();
    for (const note of cached) docs.set(note.id, note);
    for (const note of waiting) pending.set(note.id, note);
  };
  readSmallKeys();
  await readRecords();

  // Writes reach the records in the order they were made; each moves the change counter.
  let writes: Promise<void> = Promise.resolve();
  const touched: Record<RecordKind, Set<string>> = { docs: new Set(), pending: new Set() };
  let flushQueued = false;
  const saveSmallKeys = () => {
    writeStored(deps.storage, keys.cursor, String(cursor));
    writeStored(deps.storage, keys.dirty, JSON.stringify([...dirty]));
    writeStored(deps.storage, keys.rejected, JSON.stringify([...rejected]));
    writeStored(deps.storage, keys.reconciliations, JSON.stringify(reconciliations));
  };
  const persist = (kind?: RecordKind, ...ids: string[]) => {
    if (kind) for (const id of ids) touched[kind].add(id);
    saveSmallKeys();
    if (flushQueued) return;
    flushQueued = true;
    writes = writes.then(async () => {
      flushQueued = false;
      for (const name of ["docs", "pending"] as const) {
        const map = name === "docs" ? docs : pending;
        const ids = [...touched[name]];
        touched[name].clear();
        const put = ids.flatMap((id) => (map.has(id) ? [map.get(id)!] : []));
        const removed = ids.filter((id) => !map.has(id));
        try {
          await records.write(name, put, removed);
        } catch (error) {
          deps.warn?.("[cloud] cache write failed:", error);
        }
      }
      changeCount += 1;
      writeStored(deps.storage, keys.changes, String(changeCount));
    });
  };

  let disposed = false;
  let halted: unknown = null;
  let last: StatusReport = { status: "syncing", detail: "" };
  let lastSweep = -Infinity;
  const emit = (status: CloudStatus, detail: string) => {
    if (disposed || (last.status === status && last.detail === detail && emitted)) return;
    emitted = true;
    last = { status, detail };
    deps.onStatus?.(status, detail);
  };
  let emitted = false;

  const openCount = () => reconciliations.filter(isOpen).length;
  const current = (id: string) => pending.get(id) ?? docs.get(id);

  const setLocal = (note: CloudNote) => {
    docs.set(note.id, note);
    pending.set(note.id, note);
    if (isLocalOnly(note)) dirty.delete(note.id);
    else dirty.add(note.id);
    rejected.delete(note.id);
    persist("docs", note.id);
    persist("pending", note.id);
  };

  let cancelDebounce: (() => void) | null = null;
  const schedulePush = () => {
    cancelDebounce?.();
    cancelDebounce = deps.clock.after(debounceMs, () => {
      cancelDebounce = null;
      void cycle.request();
    });
  };

  /** Received notes into the cache and the pending versions, with conflict copies. */
  const merge = async (received: readonly CloudNote[]) => {
    for (const note of received) {
      const cached = docs.get(note.id);
      const local = current(note.id);
      if (!local) {
        docs.set(note.id, note);
        persist("docs", note.id);
        continue;
      }
      if (!remoteWins(local, note)) {
        // The local version stays; the service's trash mark is the one that counts.
        if (cached && cached.trashedAt !== note.trashedAt && cached.rev === note.rev) {
          const marked = { ...cached };
          if (note.trashedAt === undefined) delete marked.trashedAt;
          else marked.trashedAt = note.trashedAt;
          docs.set(note.id, marked);
          if (pending.get(note.id) === cached) pending.set(note.id, marked);
          persist("docs", note.id);
        }
        continue;
      }
      if (!dirty.has(note.id) && !pending.has(note.id)) {
        docs.set(note.id, note);
        persist("docs", note.id);
        continue;
      }
      let copy: CloudNote | null = null;
      if (!local.deleted && local.markdown !== note.markdown)
        copy = await buildConflictCopy(local, deps.now(), sha256, Boolean(note.deleted));
      if (current(note.id) === local) {
        pending.delete(note.id);
        dirty.delete(note.id);
        docs.set(note.id, note);
        persist("docs", note.id);
        persist("pending", note.id);
      }
      if (copy && !docs.has(copy.id)) {
        setLocal(copy);
        schedulePush();
      }
    }
  };

  const pullFromCursor = async () => {
    for (;;) {
      const page = await deps.sync.pullPage(cursor);
      await merge(page.notes);
      for (const note of page.notes) cursor = Math.max(cursor, note.updatedAt);
      persist();
      if (!page.more) return;
    }
  };

  const publishReconciliations = () => deps.onReconciliations?.(reconciliations.filter(isOpen));

  const pushDirty = async () => {
    const waiting = new Set(reconciliations.filter(isOpen).map((r) => r.docId));
    const candidates = [...dirty]
      .filter((id) => !waiting.has(id) && !rejected.has(id))
      .map(current)
      .filter((note): note is CloudNote => note !== undefined && !isLocalOnly(note));
    if (candidates.length === 0) return;
    const results = await deps.sync.pushDetailed(candidates);
    const pushed = new Map(candidates.map((note) => [note.id, note]));
    const acknowledged: string[] = [];
    const stale: string[] = [];
    for (const result of results) {
      const version = pushed.get(result.id);
      if (!version) continue;
      const unchanged = current(result.id) === version;
      const reason = result.reason === "server_newer" ? "stale" : result.reason;
      if (result.applied) {
        acknowledged.push(result.id);
        if (unchanged) {
          const stored: CloudNote = {
            ...version,
            rev: result.rev ?? version.rev,
            updatedAt: result.updatedAt ?? version.updatedAt,
          };
          docs.set(result.id, stored);
          pending.delete(result.id);
          dirty.delete(result.id);
          persist("docs", result.id);
          persist("pending", result.id);
        }
      } else if (reason === "stale") {
        stale.push(result.id);
      } else if (reason === "recovery_source_unavailable") {
        if (unchanged && version.recovery) {
          const kept: CloudNote = {
            ...version,
            recovery: { ...version.recovery, localOnly: true },
          };
          setLocal(kept);
        }
      } else if (reason === "composition_edit_requires_reconciliation") {
        const found = await deps.sync.getDocumentSyncReconciliation(result.id);
        if (found) {
          reconciliations = [...reconciliations.filter((r) => r.docId !== result.id), found];
          persist();
          publishReconciliations();
        }
      } else if (unchanged) {
        rejected.set(result.id, sanitizedReason(reason));
        persist();
      }
    }
    if (acknowledged.length > 0) deps.onAcknowledgedWrites?.(acknowledged);
    if (stale.length === 0) return;
    const fetched = await deps.sync.fetchByIds(stale);
    await merge(fetched);
    // A local version that still wins over the service's goes again above the service's rev.
    let again = false;
    for (const server of fetched) {
      const local = pending.get(server.id);
      if (!local || !dirty.has(server.id) || local.rev > server.rev) continue;
      const rebased = { ...local, rev: server.rev + 1 };
      docs.set(server.id, rebased);
      pending.set(server.id, rebased);
      persist("docs", server.id);
      persist("pending", server.id);
      again = true;
    }
    if (again) schedulePush();
  };

  const sweepIfDue = async () => {
    if (deps.now() - lastSweep < sweepMs) return;
    lastSweep = deps.now();
    try {
      const revs = await deps.sync.listRevs();
      const wanted = revs
        .filter((entry) => {
          if (deps.isHeld?.(entry.id)) return false;
          const cached = docs.get(entry.id);
          return cached === undefined || entry.rev > cached.rev;
        })
        .map((entry) => entry.id);
      if (wanted.length > 0) await merge(await deps.sync.fetchByIds(wanted));
    } catch (error) {
      // A failed sweep waits for its next turn; the cycle itself goes on.
      deps.warn?.("[cloud] rev sweep failed:", failureText(error));
    }
  };

  const runCycle = async () => {
    if (disposed || halted !== null) return;
    emit("syncing", "");
    try {
      await pullFromCursor();
      await pushDirty();
      await sweepIfDue();
      const settled = settledStatus(openCount(), rejected.size);
      emit(settled.status, settled.detail);
    } catch (error) {
      if (disposed) return;
      if (isNetworkFailure(error, online())) {
        emit("offline", failureText(error));
      } else {
        halted = error;
        emit("error", failureText(error));
      }
    }
  };
  const cycle = serialCycle(runCycle);

  let cancelTick: (() => void) | null = null;
  const tick = () => {
    cancelTick = deps.clock.after(intervalMs, () => {
      if (disposed) return;
      if (halted === null) void cycle.request();
      tick();
    });
  };
  tick();
  const stopOnline = deps.onOnline?.(() => {
    if (halted === null) void cycle.request();
  });
  const stopWatch = deps.watchStorage?.((key) => {
    if (key !== null && key !== keys.changes) return;
    const seen = Number(readStored(deps.storage, keys.changes) ?? 0) || 0;
    if (seen === changeCount) return;
    readSmallKeys();
    void readRecords();
  });

  const syncNow = async () => {
    halted = null;
    await cycle.request();
    if (halted !== null) throw halted;
  };

  const visible = () =>
    [...new Set([...docs.keys(), ...pending.keys()])]
      .map((id) => current(id)!)
      .filter((note) => !note.deleted);

  return {
    async list() {
      await cycle.request();
      return visible().sort((a, b) => b.updatedAt - a.updatedAt);
    },
    get: (id) => {
      const note = current(id);
      return note && !note.deleted ? note : undefined;
    },
    put(note) {
      if (deps.scope === "account" && note.id.startsWith("fr:"))
        throw new Error(kOutsideAccountRootText);
      setLocal(note);
      schedulePush();
    },
    remove(id) {
      const note = current(id);
      if (!note) return;
      if (isLocalOnly(note)) {
        docs.delete(id);
        pending.delete(id);
        dirty.delete(id);
        persist("docs", id);
        persist("pending", id);
        return;
      }
      setLocal({ ...note, deleted: true, markdown: "", updatedAt: deps.now(), rev: note.rev + 1 });
      schedulePush();
    },
    cachedList: () => visible().sort((a, b) => b.updatedAt - a.updatedAt),
    cachedHiddenNoteIds: () =>
      [...new Set([...docs.keys(), ...pending.keys()])].filter((id) => {
        const note = current(id)!;
        return Boolean(note.deleted) || note.trashedAt !== undefined;
      }),
    status: () => last,
    dirtyCount: () => dirty.size,
    rejectedWrites: () => [...rejected].map(([id, reason]) => ({ id, reason })),
    rejectedCount: () => rejected.size,
    async retryRejectedWrites(id) {
      if (id === undefined) rejected.clear();
      else rejected.delete(id);
      persist();
      await syncNow();
    },
    reconciliations: () => reconciliations.filter(isOpen),
    async keepServerForReconciliation(id) {
      const open = reconciliations.find((r) => r.docId === id && isOpen(r));
      if (!open) throw new Error(kNoReconciliationText);
      if (disposed || typeof open.conflictId !== "string")
        throw new Error(kReconciliationUnavailableText);
      const before = pending.get(id);
      if (before && (await sha256(before.markdown)) !== open.localHash) {
        const copy = await buildConflictCopy(before, deps.now(), sha256, true);
        if (!docs.has(copy.id)) setLocal(copy);
      }
      const answer = (await deps.sync.resolveDocumentSyncReconciliation(
        open.conflictId,
        open.canonicalRevision,
      )) as Record<string, unknown> | null;
      const recoveryDocId = typeof answer?.recoveryDocId === "string" ? answer.recoveryDocId : "";
      const revision =
        typeof answer?.canonicalRevision === "number" ? answer.canonicalRevision : -1;
      const hash = typeof answer?.canonicalHash === "string" ? answer.canonicalHash : "";
      const fetched = await deps.sync.fetchByIds([id, recoveryDocId]);
      const canonical = fetched.find((note) => note.id === id);
      const recovery = fetched.find((note) => note.id === recoveryDocId);
      if (
        !canonical ||
        !recovery ||
        canonical.rev !== revision ||
        (await sha256(canonical.markdown)) !== hash ||
        recovery.recovery?.sourceDocId !== id
      )
        throw new Error(kUnverifiedResolutionText);
      docs.set(id, canonical);
      docs.set(recoveryDocId, recovery);
      persist("docs", id, recoveryDocId);
      if (pending.get(id) !== before) return { newerPending: true, canonical, recoveryDocId };
      await writes;
      if (pending.get(id) !== before) throw new Error(kNewerEditDuringResolutionText);
      pending.delete(id);
      dirty.delete(id);
      reconciliations = reconciliations.filter((r) => r !== open);
      persist("pending", id);
      publishReconciliations();
      return { newerPending: false, canonical, recoveryDocId };
    },
    getPermanentDeleteBasis(id) {
      if (dirty.has(id) || pending.has(id)) throw new Error(kUnsyncedEditsText);
      const note = docs.get(id);
      return note ? structuredClone(note) : undefined;
    },
    async acknowledgePermanentDelete(id, basis) {
      const [server] = await deps.sync.fetchByIds([id]);
      if (!server?.deleted || dirty.has(id) || pending.has(id) || !sameNote(docs.get(id), basis))
        return false;
      docs.set(id, server);
      rejected.delete(id);
      reconciliations = reconciliations.filter((r) => r.docId !== id);
      persist("docs", id);
      return true;
    },
    markTrashed(id, time) {
      const note = docs.get(id);
      if (!note) return;
      const marked = { ...note };
      if (time === null) delete marked.trashedAt;
      else marked.trashedAt = time;
      docs.set(id, marked);
      if (pending.get(id) === note) pending.set(id, marked);
      persist("docs", id);
      persist("pending", id);
    },
    async refreshFromServer(ids) {
      await merge(await deps.sync.fetchByIds(ids));
    },
    acceptFromServer: (note) => merge([note]),
    isPendingPush: (id) => pending.has(id),
    buildConflictCopy: (note, localOnly = false) =>
      buildConflictCopy(note, deps.now(), sha256, localOnly),
    syncNow,
    async flushNow() {
      cancelDebounce?.();
      cancelDebounce = null;
      await cycle.request();
    },
    persisted: async () => {
      await writes;
    },
    dispose() {
      disposed = true;
      cancelDebounce?.();
      cancelTick?.();
      stopOnline?.();
      stopWatch?.();
      records.close();
    },
  };
}
