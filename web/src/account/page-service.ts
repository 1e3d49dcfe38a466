// The page's online-service client, bound to its own globals: the window storage and its storage
// event, Web Locks, the page's crypto and fetch, the native boot record, and the layout's rule
// for where the web API lives. The settings are decided once per page; none is "cloud-off".

import { systemClock } from "../native";
import { isNativeShell } from "../native";
import type { KeyValueStorage } from "../base/storage";
import { kAppLinks, resolveAppApiUrl } from "../layout/app-links";
import {
  builtServiceSettings,
  createServiceClient,
  loadServiceSettings,
  type RawServiceSettings,
  type ServiceClient,
  type SettingsOutcome,
  type WebLocks,
} from "../service/index";

export type PageService =
  { kind: "ready"; client: ServiceClient } | Exclude<SettingsOutcome, { kind: "ready" }>;

interface PageGlobals {
  __ORVANE__?: { service?: RawServiceSettings | null };
  localStorage?: KeyValueStorage;
  location?: { origin?: string };
  navigator?: { locks?: WebLocks };
  addEventListener?: (type: "storage", listener: (event: { key: string | null }) => void) => void;
  removeEventListener?: (
    type: "storage",
    listener: (event: { key: string | null }) => void,
  ) => void;
}

let pageService: Promise<PageService> | null = null;

/** This page's service client, or why there is none. Decided on first use. */
export function pageServiceClient(): Promise<PageService> {
  pageService ??= (async () => {
    const g = globalThis as PageGlobals;
    const nativeShell = isNativeShell();
    const pageOrigin =
      g.location?.origin && g.location.origin !== "null" ? g.location.origin : null;
    const outcome = await loadServiceSettings({
      boot: () => g.__ORVANE__?.service,
      build: builtServiceSettings,
      nativeShell,
      pageOrigin,
      builtWebsiteOrigin: kAppLinks.websiteOrigin,
      fetch: (...args) => fetch(...args),
    });
    if (outcome.kind !== "ready") return outcome;
    const links = { ...kAppLinks, websiteOrigin: outcome.settings.websiteOrigin };
    const client = createServiceClient({
      settings: outcome.settings,
      fetch: (...args) => fetch(...args),
      storage: () => {
        try {
          return g.localStorage ?? null;
        } catch {
          return null;
        }
      },
      watchStorage: (listener) => {
        const handler = (event: { key: string | null }) => listener(event.key);
        g.addEventListener?.("storage", handler);
        return () => g.removeEventListener?.("storage", handler);
      },
      locks: () => g.navigator?.locks,
      crypto: globalThis.crypto,
      clock: systemClock,
      now: () => Date.now(),
      resolveApiUrl: (path) => resolveAppApiUrl(path, { nativeShell, pageOrigin }, links),
    });
    return { kind: "ready", client };
  })();
  return pageService;
}
