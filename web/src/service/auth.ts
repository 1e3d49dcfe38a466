// Sign-in against the service: password sign-in, sign-up, mailed links (confirmation, recovery)
// in the PKCE code flow, the user record, sign-out, and the session's refresh. Every window
// shares the stored session; a refresh runs ahead of expiry under one Web Lock and re-reads the
// stored session inside it, so windows whose tokens expire together rotate the refresh token
// once and the others take the new pair from the storage. Each window is its own process in
// the webview, and the storage write of the window that rotated can reach another window a
// moment after the lock does: a window that had to wait for the lock and still finds the token
// it set out to rotate waits (briefly) for the stored session to change first.

import type { Clock } from "../native";
import { failWith, kNoSessionCode, kNoSessionText, succeed, type ServiceResult } from "./errors";
import type { ServiceHttp } from "./http";
import { kNoVerifierText, type PkceStore } from "./pkce";
import {
  readSession,
  readUser,
  type ServiceSession,
  type ServiceUser,
  type SessionStore,
} from "./session-store";

export const kRefreshLockName = "orvane4:service-session-refresh";
/** A session with less than this left is refreshed before it is used. */
export const kRefreshAheadMs = 60_000;
/**
 * How long a window that waited for the lock waits for another window's rotated session to
 * reach its storage before it rotates the token itself (the other window may have failed).
 */
export const kRotatedSessionWaitMs = 1_000;
export const kBadSessionAnswerText = "The service answered without a session";
export const kBadUserAnswerText = "The service answered without a user";

/** Codes with which the service says a refresh token will never work again. */
const kSessionOverCodes = new Set(["refresh_token_not_found", "refresh_token_already_used"]);

export type AuthEvent = "SIGNED_IN" | "SIGNED_OUT" | "TOKEN_REFRESHED" | "USER_UPDATED";
export type AuthListener = (event: AuthEvent, session: ServiceSession | null) => void;

/** The part of `navigator.locks` used here. */
export interface WebLocks {
  request<T>(name: string, callback: () => Promise<T>): Promise<T>;
  /** With `ifAvailable`, the callback gets null at once when another holder has the lock. */
  request<T>(
    name: string,
    options: { ifAvailable: true },
    callback: (lock: unknown) => Promise<T>,
  ): Promise<T>;
}

export interface AuthDeps {
  http: ServiceHttp;
  store: SessionStore;
  pkce: PkceStore;
  /** Absent where the browser has no Web Locks: then only this page's refreshes are one. */
  locks: () => WebLocks | undefined;
  clock: Clock;
  now: () => number;
  /** Whether a timer refreshes the session ahead of expiry while the page is open. */
  autoRefresh: boolean;
}

export interface SignUpRequest {
  email: string;
  password: string;
  data?: Record<string, unknown>;
  /** The confirmation link's page. */
  redirectTo: string;
}

export type LinkType = "signup" | "email" | "recovery" | "invite" | "email_change";

export interface ServiceAuth {
  /** The stored session as it stands, without any request. */
  storedSession(): ServiceSession | null;
  /** The session, refreshed first when it is about to expire; null when signed out. */
  session(): Promise<ServiceResult<ServiceSession | null>>;
  /** Rotates the refresh token now (once across windows asking together). */
  refresh(): Promise<ServiceResult<ServiceSession | null>>;
  signInWithPassword(email: string, password: string): Promise<ServiceResult<ServiceSession>>;
  signUp(
    request: SignUpRequest,
  ): Promise<ServiceResult<{ user: ServiceUser; session: ServiceSession | null }>>;
  resend(email: string, redirectTo: string): Promise<ServiceResult<null>>;
  recover(email: string, redirectTo: string): Promise<ServiceResult<null>>;
  verify(type: LinkType, tokenHash: string): Promise<ServiceResult<ServiceSession>>;
  exchangeCode(code: string): Promise<ServiceResult<ServiceSession>>;
  /** Sign-in with a provider's ID token (Google's own flow), checked by the service. */
  signInWithIdToken(
    provider: string,
    idToken: string,
    nonce: string,
  ): Promise<ServiceResult<ServiceSession>>;
  /**
   * The address that starts the service's sign-in with a provider (PKCE code flow), after asking
   * the service whether that provider is on: a provider that is off fails with its message.
   */
  providerSignInUrl(
    provider: string,
    redirectTo: string,
    extra?: Record<string, string>,
  ): Promise<ServiceResult<string>>;
  getUser(): Promise<ServiceResult<ServiceUser>>;
  updateUser(change: {
    password?: string;
    data?: Record<string, unknown>;
  }): Promise<ServiceResult<ServiceUser>>;
  signOut(scope?: "local" | "global" | "others"): Promise<ServiceResult<null>>;
  /** An outside app's pending authorization, claimed by the signed-in caller on first read. */
  oauthAuthorization(id: string): Promise<ServiceResult<OAuthAuthorization>>;
  /** Approves or denies that authorization; the answer is where the app is sent back. */
  answerOAuthAuthorization(
    id: string,
    action: "approve" | "deny",
  ): Promise<ServiceResult<{ redirectUrl: string }>>;
  /** Removes the signed-in user's consent to an outside app (404 when there is none). */
  revokeOAuthGrant(clientId: string): Promise<ServiceResult<null>>;
  onChange(listener: AuthListener): () => void;
  /** Ends the refresh timer and the storage watch. */
  stop(): void;
}

export interface OAuthAuthorization {
  id: string;
  client: { id: string; name: string };
  redirectUri: string;
  scope: string;
  userEmail: string | null;
  consentRequired: boolean;
  /** Where a request that needs no consent goes at once. */
  redirectUrl: string | null;
}

export const kBadAuthorizationAnswerText = "The service answered without an authorization";

function readAuthorization(value: unknown): OAuthAuthorization | null {
  if (!value || typeof value !== "object") return null;
  const a = value as Record<string, unknown>;
  const client = (a.client ?? {}) as Record<string, unknown>;
  const user = (a.user ?? {}) as Record<string, unknown>;
  if (typeof a.authorization_id !== "string" || typeof client.id !== "string") return null;
  return {
    id: a.authorization_id,
    client: { id: client.id, name: typeof client.name === "string" ? client.name : client.id },
    redirectUri: typeof a.redirect_uri === "string" ? a.redirect_uri : "",
    scope: typeof a.scope === "string" ? a.scope : "",
    userEmail: typeof user.email === "string" ? user.email : null,
    consentRequired: a.consent_required !== false,
    redirectUrl: typeof a.redirect_url === "string" ? a.redirect_url : null,
  };
}

export function createServiceAuth(deps: AuthDeps): ServiceAuth {
  const { http, store } = deps;
  const listeners = new Set<AuthListener>();
  let known: ServiceSession | null = store.read();
  let cancelTimer: (() => void) | null = null;
  let refreshing: Promise<ServiceResult<ServiceSession | null>> | null = null;

  const emit = (event: AuthEvent, session: ServiceSession | null) => {
    for (const listener of Array.from(listeners)) {
      try {
        listener(event, session);
      } catch (error) {
        console.error(error);
      }
    }
  };

  // Every change of the session this page knows, made here or by another window, ends here.
  const settle = (next: ServiceSession | null, hint?: AuthEvent) => {
    const before = known;
    known = next;
    schedule(next);
    let event: AuthEvent | null = hint ?? null;
    if (!event) {
      if (!before && next) event = "SIGNED_IN";
      else if (before && !next) event = "SIGNED_OUT";
      else if (before && next && before.user.id !== next.user.id) event = "SIGNED_IN";
      else if (before && next && before.access_token !== next.access_token)
        event = "TOKEN_REFRESHED";
    }
    if (event) emit(event, next);
  };

  const schedule = (session: ServiceSession | null) => {
    cancelTimer?.();
    cancelTimer = null;
    if (!session || !deps.autoRefresh) return;
    const delay = Math.max(0, session.expires_at * 1000 - kRefreshAheadMs - deps.now());
    cancelTimer = deps.clock.after(delay, () => void api.session());
  };

  const unwatch = store.watch(() => settle(store.read()));

  const adopt = (answer: unknown, hint: AuthEvent): ServiceResult<ServiceSession> => {
    const session = readSession(answer);
    if (!session) return failWith(0, "bad_answer", kBadSessionAnswerText);
    store.write(session);
    settle(session, hint);
    return succeed(session);
  };

  const fresh = (session: ServiceSession) =>
    session.expires_at * 1000 - deps.now() > kRefreshAheadMs;

  // The stored session once it no longer holds `refreshToken` (another window's write reached
  // this one), or as it stands after `kRotatedSessionWaitMs`.
  const storedOtherThan = (refreshToken: string) =>
    new Promise<ServiceSession | null>((done) => {
      const settleWith = () => {
        stopWatch();
        cancel();
        done(store.read());
      };
      const stopWatch = store.watch(() => {
        if (store.read()?.refresh_token !== refreshToken) settleWith();
      });
      const cancel = deps.clock.after(kRotatedSessionWaitMs, settleWith);
      if (store.read()?.refresh_token !== refreshToken) settleWith();
    });

  // Resolves once the stored session no longer holds `refreshToken` (another window rotated it,
  // or signed out), with what it holds then; never otherwise, until stopped.
  const rotatedAway = (refreshToken: string) => {
    let stop: () => void = () => undefined;
    const found = new Promise<ServiceSession | null>((done) => {
      const check = () => {
        const stored = store.read();
        if (stored?.refresh_token === refreshToken) return;
        stop();
        done(stored);
      };
      stop = store.watch(check);
      check();
    });
    return { found, stop: () => stop() };
  };

  const takeRotated = (session: ServiceSession | null): ServiceResult<ServiceSession | null> => {
    if (session?.access_token !== known?.access_token) settle(session);
    return succeed(session);
  };

  const rotate = (force: boolean): Promise<ServiceResult<ServiceSession | null>> => {
    const seen = store.read();
    if (!seen) return Promise.resolve(succeed(null));
    if (refreshing) return refreshing;
    const work = async (waited: boolean): Promise<ServiceResult<ServiceSession | null>> => {
      // Inside the lock the storage is the truth: another window may have rotated already.
      let current = store.read();
      if (waited && current && current.refresh_token === seen.refresh_token) {
        current = await storedOtherThan(seen.refresh_token);
      }
      if (!current) {
        settle(null);
        return succeed(null);
      }
      if (current.refresh_token !== seen.refresh_token || (!force && fresh(current))) {
        if (current.access_token !== known?.access_token) settle(current);
        return succeed(current);
      }
      // A form request: the browser sends it without a preflight round trip first, so the
      // windows waiting on this refresh wait one round trip, not two.
      const answer = await http.send({
        method: "POST",
        path: "/auth/v1/token?grant_type=refresh_token",
        form: { refresh_token: current.refresh_token },
      });
      if (answer.ok) return adopt(answer.value.body, "TOKEN_REFRESHED");
      if (kSessionOverCodes.has(answer.error.code)) {
        if (store.read()?.refresh_token === current.refresh_token) store.clear();
        settle(store.read());
      }
      return answer;
    };
    const locks = deps.locks();
    type Answer = ServiceResult<ServiceSession | null>;
    // Asked first without waiting, so a window knows whether another one held the lock. One
    // that waits takes the other window's new session as soon as its storage shows it: the lock
    // is handed on a moment later, and only decides who rotates, which is settled by then. Its
    // turn with the lock, when it comes, finds the new session and sends nothing. Either way
    // the answer goes out the moment the work is done: the lock is given back to the browser
    // after, which costs a trip between the webview's processes this window need not wait for.
    const underLock = (held: WebLocks) =>
      new Promise<Answer>((done, fail) => {
        const run = (waited: boolean) =>
          work(waited).then((answer) => {
            done(answer);
            return answer;
          });
        held
          .request<Answer | null>(kRefreshLockName, { ifAvailable: true }, (lock) =>
            lock ? run(false) : Promise.resolve(null),
          )
          .then((first) => {
            if (first) return;
            const early = rotatedAway(seen.refresh_token);
            void early.found.then((session) => done(takeRotated(session)));
            return held.request(kRefreshLockName, () => run(true)).finally(early.stop);
          })
          .catch(fail);
      });
    refreshing = (locks ? underLock(locks) : work(false)).finally(() => {
      refreshing = null;
    });
    return refreshing;
  };

  const withToken = async <T>(
    call: (token: string) => Promise<ServiceResult<T>>,
  ): Promise<ServiceResult<T>> => {
    const session = await api.session();
    if (!session.ok) return session;
    if (!session.value) return failWith(401, kNoSessionCode, kNoSessionText);
    return call(session.value.access_token);
  };

  const mail = async (path: string, body: Record<string, unknown>) => {
    const answer = await http.send({ method: "POST", path, body });
    return answer.ok ? succeed(null) : answer;
  };

  const api: ServiceAuth = {
    storedSession: () => store.read(),
    async session() {
      const session = store.read();
      if (!session) {
        if (known) settle(null);
        return succeed(null);
      }
      if (fresh(session)) return succeed(session);
      return rotate(false);
    },
    refresh: () => rotate(true),
    async signInWithPassword(email, password) {
      const answer = await http.send({
        method: "POST",
        path: "/auth/v1/token?grant_type=password",
        body: { email, password },
      });
      return answer.ok ? adopt(answer.value.body, "SIGNED_IN") : answer;
    },
    async signUp(request) {
      const answer = await http.send<{ user?: unknown; session?: unknown }>({
        method: "POST",
        path: "/auth/v1/signup",
        body: {
          email: request.email,
          password: request.password,
          data: request.data ?? {},
          redirect_to: request.redirectTo,
          code_challenge: await deps.pkce.challenge(),
          code_challenge_method: "s256",
        },
      });
      if (!answer.ok) return answer;
      const user = readUser(answer.value.body?.user);
      if (!user) return failWith(0, "bad_answer", kBadUserAnswerText);
      if (answer.value.body?.session == null) return succeed({ user, session: null });
      const adopted = adopt(answer.value.body.session, "SIGNED_IN");
      return adopted.ok ? succeed({ user, session: adopted.value }) : adopted;
    },
    async resend(email, redirectTo) {
      return mail("/auth/v1/resend", {
        type: "signup",
        email,
        redirect_to: redirectTo,
        code_challenge: await deps.pkce.challenge(),
        code_challenge_method: "s256",
      });
    },
    async recover(email, redirectTo) {
      return mail("/auth/v1/recover", {
        email,
        redirect_to: redirectTo,
        code_challenge: await deps.pkce.challenge(),
        code_challenge_method: "s256",
      });
    },
    async verify(type, tokenHash) {
      const answer = await http.send({
        method: "POST",
        path: "/auth/v1/verify",
        body: { type, token_hash: tokenHash },
      });
      return answer.ok ? adopt(answer.value.body, "SIGNED_IN") : answer;
    },
    async exchangeCode(code) {
      const verifier = deps.pkce.verifier();
      if (!verifier) return failWith(400, "bad_code_verifier", kNoVerifierText);
      const answer = await http.send({
        method: "POST",
        path: "/auth/v1/token?grant_type=pkce",
        body: { auth_code: code, code_verifier: verifier },
      });
      if (!answer.ok) return answer;
      deps.pkce.clear();
      return adopt(answer.value.body, "SIGNED_IN");
    },
    async signInWithIdToken(provider, idToken, nonce) {
      const answer = await http.send({
        method: "POST",
        path: "/auth/v1/token?grant_type=id_token",
        body: { provider, id_token: idToken, nonce },
      });
      return answer.ok ? adopt(answer.value.body, "SIGNED_IN") : answer;
    },
    async providerSignInUrl(provider, redirectTo, extra = {}) {
      const query = new URLSearchParams({
        provider,
        redirect_to: redirectTo,
        ...extra,
        code_challenge: await deps.pkce.challenge(),
        code_challenge_method: "s256",
      });
      const path = `/auth/v1/authorize?${query.toString()}`;
      // Only the answer's status matters: an error object for a provider that is off, a
      // redirect (not followed) for one that is on.
      const probe = await http.send({ method: "GET", path, redirect: "manual" });
      return probe.ok ? succeed(http.settings.serviceUrl + path) : probe;
    },
    getUser: () =>
      withToken(async (token) => {
        const answer = await http.send({
          method: "GET",
          path: "/auth/v1/user",
          accessToken: token,
        });
        if (!answer.ok) return answer;
        const user = readUser(answer.value.body);
        return user ? succeed(user) : failWith(0, "bad_answer", kBadUserAnswerText);
      }),
    updateUser: (change) =>
      withToken(async (token) => {
        const answer = await http.send({
          method: "PUT",
          path: "/auth/v1/user",
          accessToken: token,
          body: change,
        });
        if (!answer.ok) return answer;
        const user = readUser(answer.value.body);
        if (!user) return failWith(0, "bad_answer", kBadUserAnswerText);
        const current = store.read();
        if (current && current.user.id === user.id) {
          const next = { ...current, user };
          store.write(next);
          settle(next, "USER_UPDATED");
        }
        return succeed(user);
      }),
    async signOut(scope = "local") {
      const session = await api.session();
      if (!session.ok) return session;
      if (session.value) {
        const answer = await http.send({
          method: "POST",
          path: `/auth/v1/logout?scope=${scope}`,
          accessToken: session.value.access_token,
        });
        // A session the service no longer knows is as signed out as one it just ended.
        if (!answer.ok && answer.error.status !== 401) return answer;
      }
      store.clear();
      settle(null);
      return succeed(null);
    },
    oauthAuthorization: (id) =>
      withToken(async (token) => {
        const answer = await http.send({
          method: "GET",
          path: `/auth/v1/oauth/authorizations/${encodeURIComponent(id)}`,
          accessToken: token,
        });
        if (!answer.ok) return answer;
        const authorization = readAuthorization(answer.value.body);
        return authorization
          ? succeed(authorization)
          : failWith(0, "bad_answer", kBadAuthorizationAnswerText);
      }),
    answerOAuthAuthorization: (id, action) =>
      withToken(async (token) => {
        const answer = await http.send<{ redirect_url?: unknown }>({
          method: "POST",
          path: `/auth/v1/oauth/authorizations/${encodeURIComponent(id)}/consent`,
          accessToken: token,
          body: { action },
        });
        if (!answer.ok) return answer;
        const redirectUrl = answer.value.body?.redirect_url;
        return typeof redirectUrl === "string"
          ? succeed({ redirectUrl })
          : failWith(0, "bad_answer", kBadAuthorizationAnswerText);
      }),
    revokeOAuthGrant: (clientId) =>
      withToken(async (token) => {
        const answer = await http.send({
          method: "DELETE",
          path: `/auth/v1/user/oauth/grants?client_id=${encodeURIComponent(clientId)}`,
          accessToken: token,
        });
        return answer.ok ? succeed(null) : answer;
      }),
    onChange(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    stop() {
      cancelTimer?.();
      cancelTimer = null;
      unwatch();
      listeners.clear();
    },
  };
  schedule(known);
  return api;
}
