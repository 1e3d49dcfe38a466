// The sign-in state of a page and its one-line label. Cloud-off tells a build without a service
// apart from one whose service settings cannot be used.

import type { AppState, CloudState } from "../window/app-state";
import type { ServiceSession } from "../service/session-store";
import type { AccountContext } from "./context";

export interface AccountUser {
  id: string;
  email: string | null;
  metadata: Record<string, unknown>;
}

export type AuthState =
  | { kind: "cloud-off"; configured: boolean }
  | { kind: "signed-out" }
  | { kind: "signed-in"; user: AccountUser; session: { accessToken: string } };

/** An operation's answer: its value, or the failure's message (the service's own text). */
export type AccountResult<T = AuthState> =
  { ok: true; value: T } | { ok: false; message: string; code?: string };

export const kCloudUnreachableLabel = "Cannot reach the cloud";
export const kLocalOnlyLabel = "Local only — cloud not configured";
export const kSignedOutLabel = "Sign in to sync across your devices";
export const kSignedInFallbackLabel = "Signed in";
export const kSyncingSuffix = " · Syncing";
export const kCloudNotConfiguredText = "Cloud is not configured.";

export const kSignedOut: AuthState = { kind: "signed-out" };

export function stateOfSession(session: ServiceSession | null): AuthState {
  if (!session) return kSignedOut;
  return {
    kind: "signed-in",
    user: {
      id: session.user.id,
      email: session.user.email,
      metadata: session.user.user_metadata,
    },
    session: { accessToken: session.access_token },
  };
}

export function cloudOff(context: Pick<AccountContext, "configured">): AuthState {
  return { kind: "cloud-off", configured: context.configured };
}

/**
 * The state now. A stored session is checked with the service once; one the service no longer
 * knows is signed out here too, while a check that cannot reach the service (offline) keeps the
 * stored state.
 */
export async function getAuthState(context: AccountContext): Promise<AccountResult> {
  const client = context.client;
  if (!client) return { ok: true, value: cloudOff(context) };
  const session = await client.auth.session();
  if (!session.ok) {
    if (session.error.status === 0 && client.auth.storedSession())
      return { ok: true, value: stateOfSession(client.auth.storedSession()) };
    return { ok: false, message: session.error.message, code: session.error.code };
  }
  if (!session.value) return { ok: true, value: kSignedOut };
  const user = await client.auth.getUser();
  if (user.ok) return { ok: true, value: stateOfSession(client.auth.storedSession()) };
  if (user.error.status === 401) {
    await client.auth.signOut();
    return { ok: true, value: kSignedOut };
  }
  if (user.error.status === 0) return { ok: true, value: stateOfSession(session.value) };
  return { ok: false, message: user.error.message, code: user.error.code };
}

export function authStateLabel(state: AuthState): string {
  switch (state.kind) {
    case "cloud-off":
      return state.configured ? kCloudUnreachableLabel : kLocalOnlyLabel;
    case "signed-out":
      return kSignedOutLabel;
    case "signed-in":
      return (state.user.email || kSignedInFallbackLabel) + kSyncingSuffix;
  }
}

/** The window's `AppState.cloud` for a state (or a failed check). */
export function cloudStateOf(result: AccountResult): CloudState {
  if (!result.ok) return "error";
  switch (result.value.kind) {
    case "cloud-off":
      return "off";
    case "signed-out":
      return "signed-out";
    case "signed-in":
      return "on";
  }
}

/** The fields of `AppState` that follow the sign-in state. */
export function appStateOf(
  result: AccountResult,
  client: AccountContext["client"],
): Pick<AppState, "cloud" | "sb"> {
  const cloud = cloudStateOf(result);
  return { cloud, sb: cloud === "on" ? client : null };
}
