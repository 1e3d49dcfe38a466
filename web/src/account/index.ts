// The account's public surface, and its context bound to the page's own globals.

import { invokePlugin, isMobile, isNativeShell } from "../native";
import type { KeyValueStorage } from "../base/storage";
import { kAppLinks, openExternal } from "../layout/app-links";
import type { AppStateStore } from "../window/app-state";
import { followAccount } from "./follow-account";
import { pageServiceClient } from "./page-service";
import { hex, type AccountContext } from "./context";
import type { PrivacySignals } from "./first-touch";

export type { AccountContext } from "./context";
export type { AccountResult, AccountUser, AuthState } from "./auth-state";
export type { SignUpOutcome } from "./operations";
export type { FirstTouch, PrivacySignals } from "./first-touch";
export * from "./auth-state";
export * from "./operations";
export * from "./return-path";
export * from "./sign-in-wording";
export * from "./google-sign-in";
export * from "./invitation";
export * from "./callback";
export * from "./resend";
export { captureFirstTouch, recordFirstTouch, kFirstTouchKey } from "./first-touch";
export { reportSignUp } from "./sign-up-event";
export { followAuthState } from "./follow-auth-state";
export * from "./auth-page";
export * from "./reset-page";
export * from "./gate";
export * from "./consent";
export * from "./sheet";
export { followAccount, kAccountHook, type AccountHook } from "./follow-account";
export { pageServiceClient, type PageService } from "./page-service";

interface PageGlobals {
  localStorage?: KeyValueStorage;
  sessionStorage?: KeyValueStorage;
  location?: { origin?: string };
  navigator?: { doNotTrack?: string | null; globalPrivacyControl?: boolean };
  doNotTrack?: string | null;
  gtag?: (...args: unknown[]) => void;
}

const storageOf = (pick: (g: PageGlobals) => KeyValueStorage | undefined) => () => {
  try {
    return pick(globalThis as PageGlobals) ?? null;
  } catch {
    return null;
  }
};

/** The browser's requests not to be tracked. */
export function pagePrivacySignals(): PrivacySignals {
  const g = globalThis as PageGlobals;
  return {
    doNotTrack: g.navigator?.doNotTrack ?? g.doNotTrack ?? null,
    globalPrivacyControl: g.navigator?.globalPrivacyControl,
  };
}

/** Keeps a window's `AppState.cloud` and `sb` on this page's account until the answered stop. */
export function followPageAccount(state: AppStateStore): () => void {
  return followAccount(state, pageAccountContext, globalThis);
}

let pageContext: Promise<AccountContext> | null = null;

/** This page's account context, over its service client (or none). */
export function pageAccountContext(): Promise<AccountContext> {
  pageContext ??= pageServiceClient().then((service) => {
    const g = globalThis as PageGlobals;
    const client = service.kind === "ready" ? service.client : null;
    const origin = g.location?.origin;
    return {
      client,
      configured: service.kind !== "none",
      nativeShell: isNativeShell(),
      phoneShell: isMobile(),
      pageOrigin: origin && origin !== "null" ? origin : null,
      websiteOrigin: client?.settings.websiteOrigin ?? kAppLinks.websiteOrigin,
      storage: storageOf((g) => g.localStorage),
      sessionStorage: storageOf((g) => g.sessionStorage),
      now: () => Date.now(),
      randomBytes: (count) => globalThis.crypto.getRandomValues(new Uint8Array(count)),
      sha256Hex: async (text) =>
        hex(
          new Uint8Array(
            await globalThis.crypto.subtle.digest("SHA-256", new TextEncoder().encode(text)),
          ),
        ),
      gtag: () => (typeof g.gtag === "function" ? g.gtag : undefined),
      log: (...items) => console.warn(...items),
    };
  });
  return pageContext;
}

/** Opens a web address outside the page: the system browser in the shell, a new window elsewhere. */
export function pageOpenExternal(url: string): Promise<boolean> {
  const nativeShell = isNativeShell();
  return openExternal(url, {
    nativeShell,
    shellOpen: (address) => invokePlugin("plugin:shell|open", { path: address }),
    openWindow: (address) => window.open(address, "_blank", "noopener"),
  });
}
