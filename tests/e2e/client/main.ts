// The checks of the window `main`: the page's own vault client, native calls and events against
// the real application, then the engine's Web Locks, the storage it shares with a second window,
// and a watch that sees files written from outside by the test.

import {
  detectPlatform,
  emitToAll,
  invokeNative,
  isNativeShell,
  listenNative,
  vaultList,
  vaultRead,
  vaultWrite,
  watchVault,
  windowLabel,
  type VaultChangedEvent,
} from "../../../web/src/native";
import { isMissingFileError, parseVaultConflict } from "../../../web/src/base/errors";
import { config, openWindow, outcome, runAndReport, sha256Hex, sleep, step, waitUntil, type Config } from "./harness";

const kEventWaitMs = 15000;
const kSecondWindowWaitMs = 15000;
// Longer than the watcher's 200 ms batch window and its delivery: a batch that was coming has come.
const kQuietMs = 1000;

async function clientCalls(cfg: Config, results: Record<string, unknown>): Promise<void> {
  const { vault, texts } = cfg;
  const files = await vaultList(vault);
  results.list = {
    isArray: Array.isArray(files),
    entries: files.map((entry) => ({ ...entry })),
    // The listing's other fields ride on the list, hidden from walks and copies.
    enumerableKeys: Object.keys(files).filter((key) => !/^\d+$/.test(key)),
    unreadable: files.unreadable,
    caseSensitive: files.caseSensitive,
    rootReadable: files.rootReadable,
  };
  results.read = await outcome(vaultRead(vault, 'welcome "ü".md'));
  results.missing = await outcome(vaultRead(vault, "missing.md")).then((missing) => ({
    ...missing,
    isMissingFile: !missing.ok && isMissingFileError(missing.error),
  }));

  const path = "written ü.md";
  const first = await outcome(vaultWrite(vault, path, texts.first));
  const firstRead = await outcome(vaultRead(vault, path));
  const modified = first.ok ? first.value : 0;
  const second = await outcome(vaultWrite(vault, path, texts.second, modified));
  const current = second.ok ? second.value : 0;
  // A copy one millisecond older than the file on disk: someone else saved since.
  const stale = await outcome(vaultWrite(vault, path, texts.stale, current - 1));
  const afterStale = await outcome(vaultRead(vault, path));
  results.write = {
    first,
    firstRead,
    second,
    stale,
    staleConflict: stale.ok ? "resolved" : parseVaultConflict(stale.error),
    afterStale,
  };

  const bytes = await outcome(invokeNative("vault_read_bytes", { vault, path: "bytes.bin" }));
  const buffer: unknown = bytes.ok ? bytes.value : undefined;
  results.bytes = {
    ok: bytes.ok,
    error: bytes.ok ? undefined : bytes.error,
    isArrayBuffer: buffer instanceof ArrayBuffer,
    length: buffer instanceof ArrayBuffer ? buffer.byteLength : -1,
    sha256: buffer instanceof ArrayBuffer ? await sha256Hex(buffer) : "",
  };
}

type LockAnswer = "granted" | "unavailable";
const answerOf = (lock: Lock | null): LockAnswer => (lock === null ? "unavailable" : "granted");

async function locksInOnePage(results: Record<string, unknown>): Promise<void> {
  if (!("locks" in navigator)) {
    results.locks = { present: false };
    return;
  }
  const name = "orvane4:e2e-page-lock";
  const order: string[] = [];
  let releaseFirst: () => void = () => {};
  const first = navigator.locks.request(name, () => {
    order.push("first");
    return new Promise<void>((resolve) => (releaseFirst = resolve));
  });
  await waitUntil(() => order.length === 1, 2000);
  const whileHeld = await navigator.locks.request(name, { ifAvailable: true }, answerOf);
  const state = await navigator.locks.query();
  const queued = navigator.locks.request(name, () => {
    order.push("queued");
  });
  const shared = await navigator.locks.request("orvane4:e2e-shared-lock", { mode: "shared" }, () =>
    navigator.locks.request("orvane4:e2e-shared-lock", { mode: "shared", ifAvailable: true }, answerOf),
  );
  releaseFirst();
  await Promise.all([first, queued]);
  results.locks = {
    present: true,
    whileHeld,
    heldNames: (state.held ?? []).map((lock) => lock.name),
    order,
    afterRelease: await navigator.locks.request(name, { ifAvailable: true }, answerOf),
    secondSharedHolder: shared,
  };
}

/**
 * Opens the window `main-1` and meets it over the engine's shared storage, its storage event,
 * a lock held across windows and the page event `orvane4:open-claimed`.
 */
async function secondWindow(cfg: Config, results: Record<string, unknown>): Promise<void> {
  const fromSecond = "orvane4:e2e-from-second";
  localStorage.removeItem(fromSecond);
  localStorage.setItem("orvane4:e2e-shared", cfg.sharedValue);
  sessionStorage.setItem("orvane4:e2e-session", "main only");

  let storageEvent: { key: string | null; newValue: string | null } | undefined;
  const onStorage = (event: StorageEvent) => {
    if (event.key === fromSecond) storageEvent = { key: event.key, newValue: event.newValue };
  };
  window.addEventListener("storage", onStorage);
  const claims: unknown[] = [];
  const stopClaims = await listenNative("orvane4:open-claimed", (event) => claims.push(event.payload));

  // Held until the second window has found it taken and said so through storage.
  let releaseLock: () => void = () => {};
  let lockHeld = false;
  const lock = navigator.locks.request("orvane4:e2e-window-lock", () => {
    lockHeld = true;
    return new Promise<void>((resolve) => (releaseLock = resolve));
  });
  await waitUntil(() => lockHeld, 2000);

  const opened = await outcome(openWindow("main-1", "second.html"));
  const heard = opened.ok && (await waitUntil(() => storageEvent !== undefined, kSecondWindowWaitMs));
  const emitted = heard ? await outcome(emitToAll("orvane4:open-claimed", cfg.claimedPath)) : undefined;
  releaseLock();
  await lock;
  if (emitted?.ok) await waitUntil(() => claims.length > 0, kEventWaitMs);
  stopClaims();
  window.removeEventListener("storage", onStorage);
  results.secondWindow = { opened, storageEvent: storageEvent ?? null, emitted, ownClaims: claims };
}

async function watching(cfg: Config, results: Record<string, unknown>): Promise<void> {
  const seen: VaultChangedEvent[] = [];
  const seenOther: VaultChangedEvent[] = [];
  const everyBatch: VaultChangedEvent[] = [];
  const stopEvery = await listenNative("vault:changed", (event) => {
    if (event.payload) everyBatch.push(event.payload);
  });
  const stop = await watchVault(cfg.vault, (change) => seen.push(change));
  const stopOther = await watchVault(cfg.other, (change) => seenOther.push(change));

  const has = (list: VaultChangedEvent[], path: string) => list.some((change) => change.paths.includes(path));
  const renamed = (list: VaultChangedEvent[]) => list.some((change) => change.renames.length > 0);

  // The test writes a note and renames one in the vault, and writes a note in the other vault.
  await step("watching");
  const arrived = await waitUntil(
    () => has(seen, cfg.outsideName) && renamed(seen) && has(seenOther, "other.md"),
    kEventWaitMs,
  );
  await sleep(kQuietMs);
  const beforeStop = { seen: [...seen], seenOther: [...seenOther], everyBatch: [...everyBatch] };

  await stop();
  const batchesAtStop = everyBatch.length;
  // The test writes to both vaults again: only the other one is still watched.
  await step("stopped");
  const otherArrived = await waitUntil(() => has(seenOther, "after.md"), kEventWaitMs);
  await sleep(kQuietMs);
  await stopOther();
  stopEvery();
  results.watch = {
    arrived,
    ...beforeStop,
    otherArrived,
    seenAfterStop: seen.slice(beforeStop.seen.length),
    batchesAfterStop: everyBatch.slice(batchesAtStop),
  };
}

void runAndReport(async (results) => {
  results.platform = { detected: detectPlatform(), nativeShell: isNativeShell(), label: windowLabel() };
  const cfg = await config();
  await clientCalls(cfg, results);
  await locksInOnePage(results);
  await secondWindow(cfg, results);
  await watching(cfg, results);
});
