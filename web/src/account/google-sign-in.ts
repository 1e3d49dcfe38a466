// Google sign-in. On the website with a Google client id the page runs Google's ID-token flow
// itself: a nonce and a state of 32 random bytes each, kept in this window's session storage with
// the start time, the nonce's SHA-256 sent to Google. A reply is taken only when it answers a
// sign-in started here within 10 minutes; a reply that does not leaves the record in place, so
// a stray or forged reply cannot cancel the real one. Elsewhere the service's own provider
// sign-in runs.

import { safely, hex, type AccountContext } from "./context";
import {
  kCloudNotConfiguredText,
  stateOfSession,
  type AccountResult,
  type AuthState,
} from "./auth-state";
import { authReturnBase } from "./return-path";

export const kGoogleSignInKey = "orvane.google-signin";
export const kGoogleReplyMaxAgeMs = 600_000;
export const kGoogleAuthorizeUrl = "https://accounts.google.com/o/oauth2/v2/auth";
export const kGoogleReplyMismatchText =
  "invalid request: this sign-in reply does not match a sign-in started here";

interface GoogleRecord {
  nonce: string;
  state: string;
  startedAt: number;
}

/** The address to send the browser to, to sign in with Google. */
export async function signInWithGoogle(context: AccountContext): Promise<AccountResult<string>> {
  const client = context.client;
  if (!client) return { ok: false, message: kCloudNotConfiguredText };
  const base = authReturnBase(context, context.websiteOrigin);
  const callback = `${base}/auth/callback`;
  const googleClientId = client.settings.googleClientId;
  const onWebsite =
    !context.nativeShell && !context.phoneShell && context.pageOrigin === context.websiteOrigin;
  if (onWebsite && googleClientId) {
    const record: GoogleRecord = {
      nonce: hex(context.randomBytes(32)),
      state: hex(context.randomBytes(32)),
      startedAt: context.now(),
    };
    safely(
      () => context.sessionStorage()?.setItem(kGoogleSignInKey, JSON.stringify(record)),
      undefined,
    );
    const query = new URLSearchParams({
      client_id: googleClientId,
      redirect_uri: callback,
      response_type: "id_token",
      scope: "openid email profile",
      nonce: await context.sha256Hex(record.nonce),
      state: record.state,
      prompt: "select_account",
    });
    return { ok: true, value: `${kGoogleAuthorizeUrl}?${query.toString()}` };
  }
  const url = await client.auth.providerSignInUrl("google", callback, { prompt: "select_account" });
  return url.ok
    ? { ok: true, value: url.value }
    : { ok: false, message: url.error.message, code: url.error.code };
}

function readRecord(context: AccountContext): GoogleRecord | null {
  const text = safely(() => context.sessionStorage()?.getItem(kGoogleSignInKey) ?? null, null);
  const value = text === null ? null : safely(() => JSON.parse(text) as unknown, null);
  if (value === null || typeof value !== "object") return null;
  const { nonce, state, startedAt } = value as Partial<GoogleRecord>;
  if (typeof nonce !== "string" || typeof state !== "string" || typeof startedAt !== "number")
    return null;
  return { nonce, state, startedAt };
}

/** Whether a reply answers the sign-in started here (the rule, apart from the request). */
export function googleReplyMatches(
  record: GoogleRecord | null,
  state: unknown,
  now: number,
): record is GoogleRecord {
  return (
    record !== null &&
    record.nonce.length >= 32 &&
    record.state.length >= 32 &&
    typeof state === "string" &&
    record.state === state &&
    record.startedAt <= now &&
    now - record.startedAt <= kGoogleReplyMaxAgeMs
  );
}

export async function completeGoogleSignIn(
  context: AccountContext,
  reply: { idToken: string; state: string },
): Promise<AccountResult<AuthState>> {
  const client = context.client;
  if (!client) return { ok: false, message: kCloudNotConfiguredText };
  const record = readRecord(context);
  if (!googleReplyMatches(record, reply.state, context.now()) || !reply.idToken)
    return { ok: false, message: kGoogleReplyMismatchText };
  safely(() => context.sessionStorage()?.removeItem(kGoogleSignInKey), undefined);
  const session = await client.auth.signInWithIdToken("google", reply.idToken, record.nonce);
  if (!session.ok) return { ok: false, message: session.error.message, code: session.error.code };
  return { ok: true, value: stateOfSession(session.value) };
}
