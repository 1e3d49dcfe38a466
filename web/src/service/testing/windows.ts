// Several "windows" over one storage and one lock manager, as the webview's windows share them:
// a write by one window reaches every other one as a storage event, never the writer itself.

import { webcrypto } from "node:crypto";
import type { Clock } from "../../native";
import { memoryStorage, type MemoryStorage } from "../../roots/testing/memory-storage";
import { memoryLocks } from "../../roots/testing/pages";
import { createServiceClient, type ServiceClient } from "../client";
import type { PkceCrypto } from "../pkce";
import type { ServiceSettings } from "../settings";

export const kTestSettings: ServiceSettings = {
  serviceUrl: "http://service.test",
  publishableKey: "pk-test-0123456789abcdef",
  websiteOrigin: "http://website.test",
  googleClientId: null,
};

export const nodeCrypto = webcrypto as unknown as PkceCrypto;

export interface SharedBrowser {
  storage: MemoryStorage;
  locks: ReturnType<typeof memoryLocks>;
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

export function sharedBrowser(): SharedBrowser {
  const base = memoryStorage();
  const watchers = new Set<{ owner: number; listener: (key: string | null) => void }>();
  let windows = 0;
  const locks = memoryLocks();
  const notify = (writer: number, key: string) => {
    for (const watcher of Array.from(watchers)) if (watcher.owner !== writer) watcher.listener(key);
  };
  return {
    storage: base,
    locks,
    openWindow(options) {
      const id = ++windows;
      // Each window writes through its own view, so the event reaches only the others.
      const view = {
        getItem: (key: string) => base.getItem(key),
        setItem: (key: string, value: string) => {
          base.setItem(key, value);
          notify(id, key);
        },
        removeItem: (key: string) => {
          base.removeItem(key);
          notify(id, key);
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
