// Where the page runs: a plain browser ("web"), this desktop shell ("desktop") or a phone shell
// ("mobile"). The answer is fixed on first use so a page never switches paths half-way.

import type { PageScope } from "./page-scope";

export type Platform = "web" | "desktop" | "mobile";

const kPhoneNames = /iphone|ipad|ipod|android/i;

/** Whether the page's user agent is a phone's (or a tablet's), with or without a shell around it. */
export function isPhoneUserAgent(scope: Omit<PageScope, "bridge">): boolean {
  const platformText = scope.platformText();
  if (kPhoneNames.test(scope.userAgent()) || kPhoneNames.test(platformText)) return true;
  // iPadOS presents itself as a Mac; only its touch points give it away.
  return platformText === "MacIntel" && scope.maxTouchPoints() > 1;
}

/** The platform value for one look at the page's scope. */
export function computePlatform(scope: PageScope): Platform {
  if (!scope.bridge()) return "web";
  return isPhoneUserAgent(scope) ? "mobile" : "desktop";
}

export interface PlatformProbe {
  detectPlatform(): Platform;
  isDesktop(): boolean;
  isMobile(): boolean;
  /** Whether a shell's bridge is present right now; deliberately not cached. */
  isNativeShell(): boolean;
}

export function createPlatformProbe(scope: PageScope): PlatformProbe {
  let decided: Platform | undefined;
  const detectPlatform = (): Platform => (decided ??= computePlatform(scope));
  return {
    detectPlatform,
    isDesktop: () => detectPlatform() === "desktop",
    isMobile: () => detectPlatform() === "mobile",
    isNativeShell: () => scope.bridge() !== undefined,
  };
}
