// The sign-in operations of the pages. Each answers the sign-in state it leaves (or the
// failure's message, the service's own text, worded by the page through sign-in-wording.ts);
// without a service the ones that need it fail with "Cloud is not configured.".

import type { ServiceError } from "../service/errors";
import type { LinkType } from "../service/auth";
import { safely, type AccountContext } from "./context";
import {
  cloudOff,
  getAuthState,
  kCloudNotConfiguredText,
  kSignedOut,
  stateOfSession,
  type AccountResult,
  type AuthState,
} from "./auth-state";
import { recordFirstTouch, type PrivacySignals } from "./first-touch";
import { authReturnBase } from "./return-path";
import { reportSignUp } from "./sign-up-event";

export const kResetLinkInvalidText = "This reset link is no longer valid. Request a new one.";
export const kResetOtherBrowserText =
  "Open this link in the browser where you requested the reset — or request a new link from this browser.";

const notConfigured = { ok: false, message: kCloudNotConfiguredText } as const;
const failure = (error: ServiceError) =>
  ({ ok: false, message: error.message, code: error.code }) as const;
const callbackUrl = (context: AccountContext) =>
  `${authReturnBase(context, context.websiteOrigin)}/auth/callback`;
const resetUrl = (context: AccountContext) =>
  `${authReturnBase(context, context.websiteOrigin)}/auth/reset`;

/** The state as the client holds it now, without asking the service. */
function heldState(context: AccountContext): AuthState {
  return context.client ? stateOfSession(context.client.auth.storedSession()) : cloudOff(context);
}

/** At sign-in: hands the first visit's record to the account (failures are ignored). */
export function recordFirstTouchAtSignIn(context: AccountContext, privacy: PrivacySignals) {
  const client = context.client;
  if (!client) return Promise.resolve(false);
  return recordFirstTouch({
    storage: context.storage(),
    now: context.now(),
    privacy,
    rpc: (name, args) => client.rpc(name, args),
  });
}

export async function signIn(
  context: AccountContext,
  email: string,
  password: string,
): Promise<AccountResult> {
  const client = context.client;
  if (!client) return notConfigured;
  const session = await client.auth.signInWithPassword(email.trim(), password);
  return session.ok ? { ok: true, value: stateOfSession(session.value) } : failure(session.error);
}

export interface SignUpOutcome {
  state: AuthState;
  /** The new account, when the address had none. */
  created: { id: string; created_at: string | undefined; updated_at: string | undefined } | null;
  /** "sent": a confirmation link went out; "ambiguous": the address may have an account. */
  confirmation: "sent" | "ambiguous" | null;
}

export async function signUp(
  context: AccountContext,
  email: string,
  password: string,
): Promise<AccountResult<SignUpOutcome>> {
  const client = context.client;
  if (!client) return notConfigured;
  const answer = await client.auth.signUp({
    email: email.trim(),
    password,
    redirectTo: callbackUrl(context),
  });
  if (!answer.ok) return failure(answer.error);
  const { user, session } = answer.value;
  // The service answers a known address like a new one, but with no identity.
  const isNew = (user.identities?.length ?? 0) > 0;
  const created = isNew
    ? { id: user.id, created_at: user.created_at, updated_at: user.updated_at }
    : null;
  if (created) reportSignUp(context, created.id);
  return {
    ok: true,
    value: {
      state: stateOfSession(session),
      created,
      confirmation: session ? null : isNew ? "sent" : "ambiguous",
    },
  };
}

export async function resendConfirmation(
  context: AccountContext,
  email: string,
): Promise<AccountResult> {
  const client = context.client;
  if (!client) return notConfigured;
  const sent = await client.auth.resend(email.trim(), callbackUrl(context));
  return sent.ok ? { ok: true, value: heldState(context) } : failure(sent.error);
}

export async function requestPasswordReset(
  context: AccountContext,
  email: string,
): Promise<AccountResult> {
  const client = context.client;
  if (!client) return notConfigured;
  const sent = await client.auth.recover(email.trim(), resetUrl(context));
  return sent.ok ? { ok: true, value: heldState(context) } : failure(sent.error);
}

export async function updatePassword(
  context: AccountContext,
  password: string,
): Promise<AccountResult> {
  const client = context.client;
  if (!client) return notConfigured;
  const user = await client.auth.updateUser({ password });
  return user.ok ? { ok: true, value: heldState(context) } : failure(user.error);
}

export async function signOut(context: AccountContext): Promise<AccountResult> {
  const client = context.client;
  if (!client) return { ok: true, value: cloudOff(context) };
  const done = await client.auth.signOut();
  return done.ok ? { ok: true, value: kSignedOut } : failure(done.error);
}

/** Calls `listener` with the new state on every change, from this window or another. */
export function onAuthChange(
  context: AccountContext,
  listener: (state: AuthState) => void,
): () => void {
  const client = context.client;
  if (!client) return () => undefined;
  return client.auth.onChange((_, session) => listener(stateOfSession(session)));
}

export async function completeOAuth(context: AccountContext, code: string): Promise<AccountResult> {
  const client = context.client;
  if (!client) return notConfigured;
  const session = await client.auth.exchangeCode(code);
  return session.ok ? { ok: true, value: stateOfSession(session.value) } : failure(session.error);
}

export async function confirmEmail(
  context: AccountContext,
  tokenHash: string,
  type: LinkType,
): Promise<AccountResult> {
  const client = context.client;
  if (!client) return notConfigured;
  const session = await client.auth.verify(type, tokenHash);
  return session.ok ? { ok: true, value: stateOfSession(session.value) } : failure(session.error);
}

/**
 * The reset page's link: an error the service put in the address, a link secret to verify, a
 * code to exchange, or (without any) the session already there. Failures are the page's words.
 */
export async function consumeResetLink(
  context: AccountContext,
  href: string,
): Promise<AccountResult> {
  const client = context.client;
  if (!client) return notConfigured;
  const query = safely(() => new URL(href).searchParams, new URLSearchParams());
  if (query.has("error_description") || query.has("error") || query.has("error_code")) {
    // URLSearchParams reads "+" as a space.
    return { ok: false, message: query.get("error_description") || kResetLinkInvalidText };
  }
  const tokenHash = query.get("token_hash");
  const code = query.get("code");
  const reason = (error: ServiceError) =>
    error.message.toLowerCase().includes("verifier")
      ? kResetOtherBrowserText
      : kResetLinkInvalidText;
  if (tokenHash) {
    const session = await client.auth.verify(
      query.get("type") === "invite" ? "invite" : "recovery",
      tokenHash,
    );
    return session.ok
      ? { ok: true, value: stateOfSession(session.value) }
      : { ok: false, message: reason(session.error), code: session.error.code };
  }
  if (code) {
    const session = await client.auth.exchangeCode(code);
    return session.ok
      ? { ok: true, value: stateOfSession(session.value) }
      : { ok: false, message: reason(session.error), code: session.error.code };
  }
  const state = await getAuthState(context);
  if (state.ok && state.value.kind === "signed-in") return state;
  return { ok: false, message: kResetLinkInvalidText };
}
