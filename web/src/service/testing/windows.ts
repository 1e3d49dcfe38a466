// Several "windows" over one storage and one lock manager, as the webview's windows share them:
// a write by one window reaches every other one as a storage event, never the writer itself.
// A lagging browser holds each write back from the other windows until `deliver()`, as the
// webview's windows (each its own process) may get it after the lock was handed on.

import { webcrypto } from "node:crypto";
import type { Clock } from "../../native";
import { memoryStorage, type MemoryStorage } from "../../roots/testing/memory-storage";
import { createServiceClient, type ServiceClient } from "../client";
import type { PkceCrypto } from "../pkce";
import type { ServiceSettings } from "../settings";
import type { WebLocks } from "../auth";

export const kTestSettings: ServiceSettings = {
  serviceUrl: "http://service.test",
  publishableKey: "pk-test-0123456789abcdef",
  websiteOrigin: "http://website.test",
  googleClientId: null,
};

export const nodeCrypto = webcrypto as unknown as PkceCrypto;

export type TestLocks = WebLocks & {
  requests: string[];
  /** Opens what `slowHandOver` and `slowRelease` hold back now. */
  handOn(): void;
};

/**
 * Web Locks in memory, `ifAvailable` included; `requests` lists the names asked for. With
 * `slowHandOver`, a request that had to wait gets the lock only after `handOn()`, as a lock
 * handed on between the webview's processes may reach a window after the holder's write did.
 * With `slowRelease`, a request's promise settles only after `handOn()`, as the browser's does
 * once its lock manager has the lock back.
 */
export function testLocks(
  options: { slowHandOver?: boolean; slowRelease?: boolean } = {},
): TestLocks {
  const tails = new Map<string, Promise<unknown>>();
  // Requests held or waiting, per name: `ifAvailable` is refused while there is any.
  const taken = new Map<string, number>();
  const requests: string[] = [];
  const gates: Array<() => void> = [];
  const gate = () => new Promise<void>((open) => gates.push(open));
  return {
    requests,
    handOn() {
      for (const open of gates.splice(0)) open();
    },
    request<T>(
      name: string,
      second: { ifAvailable: true } | (() => Promise<T>),
      third?: (lock: unknown) => Promise<T>,
    ): Promise<T> {
      requests.push(name);
      const callback = typeof second === "function" ? second : third!;
      if (typeof second !== "function" && second.ifAvailable && (taken.get(name) ?? 0) > 0)
        return Promise.resolve().then(() => callback(null));
      const waits = (taken.get(name) ?? 0) > 0;
      taken.set(name, (taken.get(name) ?? 0) + 1);
      const turn = (tails.get(name) ?? Promise.resolve())
        .then(() => (waits && options.slowHandOver ? gate() : undefined))
        .then(() => callback({ name }))
        .finally(() => taken.set(name, taken.get(name)! - 1));
      tails.set(
        name,
        turn.catch(() => undefined),
      );
      // The callback's answer reaches the requester only once the lock manager took it back.
      return options.slowRelease ? turn.then((answer) => gate().then(() => answer)) : turn;
    },
  } as TestLocks;
}

export interface SharedBrowser {
  storage: MemoryStorage;
  locks: TestLocks;
  /** Hands the held-back writes to the other windows (a lagging browser only). */
  deliver(): void;
  /** A window over the shared storage and locks. */
  openWindow(options: {
    fetch: typeof fetch;
    clock?: Clock;
    now?: () => number;
    settings?: ServiceSettings;
    autoRefresh?: boolean;
    nativeShell?: boolean;
    pageOrigin?: string | null;
  }): ServiceClient;
}

/**
 * The web API's addresses as the layout's rule gives them (the website in the shell, the page's
 * own origin in a browser), for tests below the layout.
 */
export function testApiUrls(nativeShell: boolean, pageOrigin: string | null, website: string) {
  return (path: string) => {
    if (!path.startsWith("/") || path.startsWith("//")) throw new Error("not a path");
    return new URL(path, nativeShell || !pageOrigin ? website : pageOrigin).toString();
  };
}

/** A clock whose timers never fire: for tests that drive refreshes themselves. */
export const stillClock: Clock = {
  sleep: () => new Promise(() => undefined),
  after: () => () => undefined,
};

/** `slowHandOver`, `slowRelease`: see `testLocks`. */
export function sharedBrowser(
  options: { lagging?: boolean; slowHandOver?: boolean; slowRelease?: boolean } = {},
): SharedBrowser {
  const base = memoryStorage();
  const watchers = new Set<{ owner: number; listener: (key: string | null) => void }>();
  // Each window's own copy of the storage, when writes reach the others late.
  const copies = new Map<number, Map<string, string>>();
  const held: Array<() => void> = [];
  let windows = 0;
  const locks = testLocks({
    slowHandOver: options.slowHandOver ?? false,
    slowRelease: options.slowRelease ?? false,
  });
  const browserLags = options.lagging ?? false;
  const notify = (writer: number, key: string, value: string | null) => {
    const reach = () => {
      for (const [owner, copy] of copies) {
        if (owner === writer) continue;
        if (value === null) copy.delete(key);
        else copy.set(key, value);
      }
      for (const watcher of Array.from(watchers))
        if (watcher.owner !== writer) watcher.listener(key);
    };
    if (options.lagging) held.push(reach);
    else reach();
  };
  return {
    storage: base,
    locks,
    deliver() {
      for (const reach of held.splice(0)) reach();
    },
    openWindow(options) {
      const id = ++windows;
      const copy = new Map(base.data);
      copies.set(id, copy);
      const own = browserLags;
      // Each window writes through its own view, so the event reaches only the others.
      const view = {
        getItem: (key: string) => (own ? (copy.get(key) ?? null) : base.getItem(key)),
        setItem: (key: string, value: string) => {
          base.setItem(key, value);
          copy.set(key, value);
          notify(id, key, value);
        },
        removeItem: (key: string) => {
          base.removeItem(key);
          copy.delete(key);
          notify(id, key, null);
        },
      };
      return createServiceClient({
        settings: options.settings ?? kTestSettings,
        fetch: options.fetch,
        storage: () => view,
        watchStorage: (listener) => {
          const entry = { owner: id, listener };
          watchers.add(entry);
          return () => void watchers.delete(entry);
        },
        locks: () => locks,
        crypto: nodeCrypto,
        clock: options.clock ?? stillClock,
        now: options.now ?? (() => Date.now()),
        resolveApiUrl: testApiUrls(
          options.nativeShell ?? false,
          options.pageOrigin === undefined ? "http://website.test" : options.pageOrigin,
          (options.settings ?? kTestSettings).websiteOrigin,
        ),
        autoRefresh: options.autoRefresh ?? false,
      });
    },
  };
}

/** A JSON answer as the service gives one. */
export function jsonAnswer(status: number, body: unknown, headers: Record<string, string> = {}) {
  return new Response(body === undefined ? null : JSON.stringify(body), {
    status,
    headers: { "content-type": "application/json", ...headers },
  });
}

/** A session as the service answers one, valid until 2033, for the user `userId`. */
export function testSession(userId = "u1", accessToken = "a") {
  return {
    access_token: accessToken,
    token_type: "bearer",
    expires_in: 3600,
    expires_at: 2_000_000_000,
    refresh_token: "r",
    user: { id: userId, email: `${userId}@example.test`, user_metadata: {} },
  };
}
