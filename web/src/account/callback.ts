// The return to `/auth/callback`, decided in a fixed order: a Google reply in the fragment, an
// error in the query, a mailed link's secret, then a code. Whatever fails, a session that exists
// anyway is taken, since a second tab or an earlier try may have finished the sign-in already.
// The page shows the outcome and follows it; this module never touches the address itself.

import { getAuthState, type AccountResult } from "./auth-state";
import { safely, type AccountContext } from "./context";
import { completeGoogleSignIn } from "./google-sign-in";
import { completeOAuth, confirmEmail } from "./operations";
import { kDefaultNextPath, takeReturnPath } from "./return-path";
import { callbackErrorText, kSignInDidNotCompleteText } from "./sign-in-wording";

export const kCallbackHeading = "Signing in";
export const kCallbackBusyText = "Completing secure sign-in…";
export const kSignInIssueHeading = "Sign-in issue";
export const kBackToSignInLabel = "Back to sign in";
export const kEmailConfirmedHeading = "Email confirmed";
export const kEmailConfirmedText = "Your email is confirmed. Sign in to continue.";
export const kSignInLabel = "Sign in";
export const kConfirmationExpiredText =
  "This confirmation link has expired or was already used. Try signing in.";
export const kConfirmationInvalidText =
  "This confirmation link is not valid. Try signing in instead.";

export type CallbackOutcome =
  { kind: "go"; path: string } | { kind: "confirmed" } | { kind: "failed"; message: string };

export interface CallbackAnswer {
  outcome: CallbackOutcome;
  /** The fragment held a provider's reply: the page takes it out of the address first. */
  clearFragment: boolean;
}

const kConfirmTypes = new Set(["signup", "email", "email_change"]);

export async function completeCallback(
  context: AccountContext,
  href: string,
): Promise<CallbackAnswer> {
  const url = safely(() => new URL(href), null);
  const origin = url?.origin ?? context.websiteOrigin;
  const goOn = (): CallbackOutcome => ({
    kind: "go",
    path: takeReturnPath(context.storage(), origin, context.now()) ?? kDefaultNextPath,
  });
  const signedIn = async () => {
    const state = await getAuthState(context);
    return state.ok && state.value.kind === "signed-in";
  };
  const orSession = async (failure: CallbackOutcome): Promise<CallbackOutcome> =>
    (await signedIn()) ? goOn() : failure;
  const failed = (message: string) => orSession({ kind: "failed", message });
  const signedInBy = (result: AccountResult) => result.ok && result.value.kind === "signed-in";

  const fragment = new URLSearchParams(url?.hash.replace(/^#/, "") ?? "");
  if (fragment.has("state") && (fragment.has("id_token") || fragment.has("error"))) {
    const error = fragment.get("error_description") ?? fragment.get("error");
    if (error !== null)
      return { outcome: await failed(callbackErrorText(error)), clearFragment: true };
    const done = await completeGoogleSignIn(context, {
      idToken: fragment.get("id_token") ?? "",
      state: fragment.get("state") ?? "",
    });
    const outcome = signedInBy(done)
      ? goOn()
      : await failed(callbackErrorText(done.ok ? null : done.message));
    return { outcome, clearFragment: true };
  }
  const answer = (outcome: CallbackOutcome): CallbackAnswer => ({ outcome, clearFragment: false });

  const query = url?.searchParams ?? new URLSearchParams();
  const error = query.get("error_description") ?? query.get("error");
  if (error !== null) return answer(await failed(callbackErrorText(error)));

  const tokenHash = query.get("token_hash");
  if (tokenHash !== null) {
    const type = query.get("type") ?? "";
    if (!kConfirmTypes.has(type)) return answer(await failed(kConfirmationInvalidText));
    const confirmed = await confirmEmail(context, tokenHash, type as "signup");
    if (signedInBy(confirmed)) return answer(goOn());
    if (confirmed.ok) return answer(await orSession({ kind: "confirmed" }));
    return answer(await failed(kConfirmationExpiredText));
  }

  const code = query.get("code");
  if (code === null) return answer(await failed(kSignInDidNotCompleteText));
  const exchanged = await completeOAuth(context, code);
  if (signedInBy(exchanged)) return answer(goOn());
  return answer(await failed(callbackErrorText(exchanged.ok ? null : exchanged.message)));
}
