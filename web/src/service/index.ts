// The online-service client bound to the page's own globals: the window storage and its storage
// event, Web Locks, the page's crypto and fetch, the native boot record. The settings are decided
// once per page; without any the page is "cloud-off".

import { systemClock } from "../native";
import { isNativeShell } from "../native/index";
import type { KeyValueStorage } from "../native";
import { kAppLinks } from "../layout/app-links";
import type { WebLocks } from "./auth";
import { createServiceClient, type ServiceClient } from "./client";
import {
  builtServiceSettings,
  loadServiceSettings,
  type RawServiceSettings,
  type SettingsOutcome,
} from "./settings";

export type { ServiceClient, ServiceClientDeps } from "./client";
export type { AuthEvent, AuthListener, LinkType, ServiceAuth, WebLocks } from "./auth";
export type { Filter, FilterOp, Order, Row, SelectQuery, SelectedRows, Table } from "./data";
export type { ServiceError, ServiceResult } from "./errors";
export type { ServiceSession, ServiceUser } from "./session-store";
export type { ServiceSettings, SettingsOutcome } from "./settings";
export type { Latest, LatestWins } from "./latest-wins";
export type { SerialCycle } from "./serial-cycle";
export { createServiceClient } from "./client";
export { checkServiceSettings, loadServiceSettings } from "./settings";
export { isUnconfigured } from "./unconfigured";
export { serialCycle } from "./serial-cycle";
export { latestWins } from "./latest-wins";
export { kDeviceRefusedText, kDeviceSignInText } from "./device-request";
export { kNetworkErrorCode, kNoSessionCode } from "./errors";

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
      nativeShell,
      pageOrigin,
    });
    return { kind: "ready", client };
  })();
  return pageService;
}
