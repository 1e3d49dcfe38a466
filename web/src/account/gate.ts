// The gate of the in-app pages in a browser: the desktop shell never waits for sign-in. While the
// browser is offline, a session that vanished after the user was signed in is unknown, not
// signed out, so a lost connection does not send anyone to the sign-in page.

import type { AccountResult } from "./auth-state";
import { routePath } from "../window/index";

export const kGateCheckingText = "Checking your session…";
export const kGateLeavingText = "Taking you to sign in…";
export const kGateFailedText = "Could not check your session.";
export const kGateRetryLabel = "Retry";

export type GateView = "checking" | "open" | "leaving" | "failed";

/** The sign-in and consent pages, which stand outside the application's frame. */
export function isSignInPageRoute(path: string): boolean {
  const route = routePath(path);
  return route === "/auth" || route.startsWith("/auth/") || route.startsWith("/oauth/");
}

export function gatesPath(path: string, nativeShell: boolean): boolean {
  if (nativeShell) return false;
  const route = routePath(path);
  return route === "/app" || route.startsWith("/app/");
}

/** The sign-in address for a page of `path` and `search`. */
export function gateSignInPath(path: string, search: string): string {
  return `/auth?next=${encodeURIComponent(path + search)}`;
}

export function gateView(
  result: AccountResult,
  where: { online: boolean; wasSignedIn: boolean },
): GateView {
  if (!result.ok) return "failed";
  if (result.value.kind !== "signed-out") return "open";
  return !where.online && where.wasSignedIn ? "checking" : "leaving";
}
