// An outside app asking to reach the account's notes: the request is read (and claimed) from the
// service, the user picks what the app may do, and the answer goes back to the service, which
// sends the browser on to the app. The grant is recorded before the approval, so the code the
// app receives carries only what the user granted.

import { isUnconfigured } from "../service/unconfigured";
import type { OAuthAuthorization } from "../service/auth";
import { getAuthState } from "./auth-state";
import { safely, type AccountContext } from "./context";

export const kConsentHeading = "Connect an app";
export const kConsentCheckingText = "Checking the request…";
export const kNothingToConnectHeading = "Nothing to connect";
export const kNothingToConnectText =
  "This page opens by itself when an app asks to connect. Start from the app.";
export const kConsentNoServiceText =
  "This build runs without cloud sync, so apps cannot be connected here.";
export const kConsentInvalidText =
  "This connection request is no longer valid. Start again from the app.";
export const consentLeadText = (clientName: string) =>
  `${clientName} wants to reach your Orvane notes.`;
export const kSendsBackLabel = "Sends you back to";
export const kLocalAppText =
  "This app runs on your own computer — the code goes to software already installed there. If you did not start this, close the tab.";
export const kWhatItCanDoLabel = "What it can do";
export const kReadOnlyLabel = "Read-only";
export const kReadWriteLabel = "Read & write";
export const kScopeHelpText =
  "Read & write lets it search, read, create and update notes. Read-only leaves your notes untouched. You can change this — or disconnect the app — in Settings → API & MCP.";
export const kAllowLabel = "Allow";
export const kConnectingLabel = "Connecting…";
export const kDenyLabel = "Deny";
export const kCancellingLabel = "Cancelling…";
export const kGrantsOffText = "Connected apps aren’t switched on for this account yet.";
export const grantFailedText = (detail: string) => `Couldn’t save the permission: ${detail}`;
export const kApproveFailedText = "Could not finish the connection. Start again from the app.";
export const kDenyFailedText = "Could not send your answer back to the app. Close this tab.";

export const kGrantProcedure = "api_oauth_grant_set";

export type ConsentScope = "read" | "read-write";
export const kDefaultConsentScope: ConsentScope = "read-write";

export function scopesOf(choice: ConsentScope): string[] {
  return choice === "read" ? ["notes:read"] : ["notes:read", "notes:write"];
}

export type ConsentStep =
  | { kind: "nothing" }
  | { kind: "no-service" }
  | { kind: "sign-in"; path: string }
  | { kind: "invalid" }
  | { kind: "go"; url: string }
  | {
      kind: "ask";
      request: OAuthAuthorization;
      email: string | null;
      returnHost: string;
      local: boolean;
    };

const kLocalHosts = new Set(["localhost", "127.0.0.1", "[::1]", "::1"]);

/** Where the app's answer goes, when the browser may be sent there (never a script address). */
function followable(url: string): string | null {
  const protocol = safely(() => new URL(url).protocol, "");
  return protocol && protocol !== "javascript:" && protocol !== "data:" ? url : null;
}

/** What the consent page shows for its address. */
export async function consentStep(context: AccountContext, href: string): Promise<ConsentStep> {
  const url = safely(() => new URL(href), null);
  const id = url?.searchParams.get("authorization_id") ?? "";
  if (!id) return { kind: "nothing" };
  const client = context.client;
  if (!client) return { kind: "no-service" };
  const state = await getAuthState(context);
  if (!state.ok) return { kind: "invalid" };
  if (state.value.kind !== "signed-in") {
    const here = url ? url.pathname + url.search : "/oauth/consent";
    return { kind: "sign-in", path: `/auth?next=${encodeURIComponent(here)}` };
  }
  const request = await client.auth.oauthAuthorization(id);
  if (!request.ok) return { kind: "invalid" };
  if (!request.value.consentRequired) {
    const direct = request.value.redirectUrl
      ? { ok: true as const, value: { redirectUrl: request.value.redirectUrl } }
      : await client.auth.answerOAuthAuthorization(id, "approve");
    const to = direct.ok ? followable(direct.value.redirectUrl) : null;
    return to ? { kind: "go", url: to } : { kind: "invalid" };
  }
  const returnUrl = safely(() => new URL(request.value.redirectUri), null);
  const hostname = returnUrl?.hostname ?? "";
  return {
    kind: "ask",
    request: request.value,
    email: request.value.userEmail ?? state.value.user.email,
    returnHost: returnUrl?.host ?? request.value.redirectUri,
    local: kLocalHosts.has(hostname),
  };
}

export type ConsentAnswer = { ok: true; url: string } | { ok: false; message: string };

/** Records the grant, then approves: the app gets a code for what was granted. */
export async function allowConsent(
  context: AccountContext,
  request: OAuthAuthorization,
  choice: ConsentScope,
): Promise<ConsentAnswer> {
  const client = context.client;
  if (!client) return { ok: false, message: kApproveFailedText };
  const grant = await client.rpc(kGrantProcedure, {
    p_client_id: request.client.id,
    p_scopes: scopesOf(choice),
    p_client_name: request.client.name,
  });
  if (!grant.ok)
    return {
      ok: false,
      message: isUnconfigured(grant.error) ? kGrantsOffText : grantFailedText(grant.error.message),
    };
  const approved = await client.auth.answerOAuthAuthorization(request.id, "approve");
  const to = approved.ok ? followable(approved.value.redirectUrl) : null;
  return to ? { ok: true, url: to } : { ok: false, message: kApproveFailedText };
}

export async function denyConsent(
  context: AccountContext,
  request: OAuthAuthorization,
): Promise<ConsentAnswer> {
  const denied = await context.client?.auth.answerOAuthAuthorization(request.id, "deny");
  const to = denied?.ok ? followable(denied.value.redirectUrl) : null;
  return to ? { ok: true, url: to } : { ok: false, message: kDenyFailedText };
}
