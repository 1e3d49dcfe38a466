// A window's state on this page's account: once the page's account context is made (its
// service settings decided), `followAuthState` keeps `AppState.cloud` and `sb` on the sign-in
// state until the window goes, and a sign-in or sign-out in another window reaches this one
// through the shared session's storage event.
//
// The end-to-end checks drive the account through one property of the page (nothing on screen
// signs in yet inside the shell), as they do the document model:
//
//     await window.__ORVANE_ACCOUNT__.signIn(email, password);  // {ok, cloud} or {ok, message}
//     window.__ORVANE_ACCOUNT__.state();                          // {cloud, email}
//     await window.__ORVANE_ACCOUNT__.check();  // asks the service, as a window's next call does
//
// The moment a window starts following is marked (`orvane:account-follow`), so the start
// benchmark can put the way to the signed-in state beside a bare request.

import type { AppStateStore, CloudState } from "../window/app-state";
import type { AccountContext } from "./context";
import { cloudStateOf, getAuthState } from "./auth-state";
import { followAuthState } from "./follow-auth-state";
import { signIn, signOut } from "./operations";
import { kAccountUnmappedLog, signInErrorText } from "./sign-in-wording";

export const kAccountHook = "__ORVANE_ACCOUNT__";
export const kFollowAccountLog = "[account] the window could not follow the account:";
export const kAccountFollowMark = "orvane:account-follow";

export type AccountHookAnswer = { ok: true; cloud: CloudState } | { ok: false; message: string };

export interface AccountHook {
  /** The window's cloud state and the signed-in address (or null). */
  state(): { cloud: CloudState; email: string | null };
  signIn(email: string, password: string): Promise<AccountHookAnswer>;
  signOut(): Promise<AccountHookAnswer>;
  /**
   * Asks the service for the sign-in state, refreshing the session first when it is due: the
   * cloud state that check found (the window's own state follows through its listeners).
   */
  check(): Promise<AccountHookAnswer>;
}

interface Followed {
  state: AppStateStore;
  context: AccountContext;
}

// The window this page follows now; the hook reads it on each call, so a window made again
// (a remount) is the one it drives.
let followed: Followed | null = null;

const kNoWindowText = "No window follows the account yet.";

function exposeAccount(target: object): void {
  if (kAccountHook in target) return;
  const answer = async (
    work: (context: AccountContext) => Promise<{ ok: boolean; message?: string }>,
    cloudOf = (now: Followed) => now.state.get().cloud,
  ): Promise<AccountHookAnswer> => {
    const now = followed;
    if (!now) return { ok: false, message: kNoWindowText };
    const result = await work(now.context);
    return result.ok
      ? { ok: true, cloud: cloudOf(now) }
      : {
          ok: false,
          message: signInErrorText(result.message ?? "", kAccountUnmappedLog, now.context.log),
        };
  };
  const hook: AccountHook = {
    state: () => ({
      cloud: followed?.state.get().cloud ?? "unknown",
      email: followed?.context.client?.auth.storedSession()?.user.email ?? null,
    }),
    signIn: (email, password) => answer((context) => signIn(context, email, password)),
    signOut: () => answer((context) => signOut(context)),
    check: () => {
      let found: CloudState = "unknown";
      return answer(
        async (context) => {
          const result = await getAuthState(context);
          found = cloudStateOf(result);
          return result;
        },
        () => found,
      );
    },
  };
  Object.defineProperty(target, kAccountHook, { value: Object.freeze(hook), configurable: false });
}

/**
 * Follows the page's account in `state` until the answered stop is called. `context` is the
 * page's account context (made once per page); `target` is where the checks' hook goes.
 */
export function followAccount(
  state: AppStateStore,
  context: () => Promise<AccountContext>,
  target: object,
): () => void {
  globalThis.performance?.mark(kAccountFollowMark);
  let stopped = false;
  let stop: (() => void) | null = null;
  let mine: Followed | null = null;
  context().then(
    (made) => {
      if (stopped) return;
      stop = followAuthState(state, made);
      mine = { state, context: made };
      followed = mine;
      exposeAccount(target);
    },
    (error: unknown) => console.warn(kFollowAccountLog, error),
  );
  return () => {
    stopped = true;
    stop?.();
    if (followed === mine) followed = null;
  };
}
