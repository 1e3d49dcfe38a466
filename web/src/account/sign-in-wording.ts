// What a failed sign-in says, shared by the account sheet and the sign-in page, and what a
// failed return from a mailed link or a provider says. The service's message is tested in lower
// case, rule by rule in this order; the first that matches words it.

export const kEmailLoginOffText =
  "Email sign-in is turned off for this workspace. Use “Continue with Google” below.";
export const kEmailSignupOffText =
  "Email sign-up is turned off for this workspace. Use “Continue with Google” below.";
export const kWrongCredentialsText = "Email or password is incorrect.";
export const kConfirmFirstText = "Confirm your email first — check your inbox.";
export const kAlreadyRegisteredText =
  "If you already have an account, sign in or reset your password.";
export const waitSecondsText = (seconds: string) =>
  `Wait ${seconds} seconds before requesting another email.`;
export const kTooManyAttemptsText = "Too many attempts. Wait a minute and try again.";
export const kEmailInvalidText = "That email address does not look valid.";
export const kWeakPasswordText = "Password is too weak — use at least 6 characters.";
export const kSomethingWentWrongText = "Something went wrong. Try again.";
export const kAccountUnmappedLog = "[account] unmapped sign-in error:";
export const kAuthUnmappedLog = "[auth] unmapped error:";

type Rule = (message: string) => string | null;

const when =
  (test: (message: string) => boolean, text: string): Rule =>
  (message) =>
    test(message) ? text : null;
const has =
  (...parts: string[]) =>
  (message: string) =>
    parts.some((part) => message.includes(part));

const kSignInRules: readonly Rule[] = [
  when(has("provider_disabled", "email logins are disabled"), kEmailLoginOffText),
  when(has("signups not allowed", "email signups are disabled"), kEmailSignupOffText),
  when(has("invalid login credentials"), kWrongCredentialsText),
  when(has("email not confirmed"), kConfirmFirstText),
  when(has("already registered"), kAlreadyRegisteredText),
  (message) => {
    const wait = /\bafter\b.*?(\d+)\s*seconds?\b/.exec(message);
    return wait ? waitSecondsText(wait[1]!) : null;
  },
  when(has("rate limit", "too many requests"), kTooManyAttemptsText),
  when(
    (m) => m.includes("email") && (m.includes("invalid") || m.includes("validate")),
    kEmailInvalidText,
  ),
  when(has("password"), kWeakPasswordText),
];

function firstMatch(rules: readonly Rule[], message: string): string | null {
  const lower = message.toLowerCase();
  for (const rule of rules) {
    const text = rule(lower);
    if (text !== null) return text;
  }
  return null;
}

/**
 * The wording of a failed sign-in, sign-up or mail request. An unmatched message is logged
 * under `unmappedLog` (the sheet's or the sign-in page's line) and worded as a plain retry.
 */
export function signInErrorText(
  message: string,
  unmappedLog: string = kAuthUnmappedLog,
  log: (...items: unknown[]) => void = console.warn,
): string {
  const text = firstMatch(kSignInRules, message);
  if (text !== null) return text;
  log(unmappedLog, message);
  return kSomethingWentWrongText;
}

export const kGoogleUnavailableText = "Google sign-in is not available right now.";
export const kSignInCancelledText = "Sign-in was cancelled.";
export const kLinkNoLongerValidText = "This sign-in link is no longer valid. Start again.";
export const kSignInDidNotCompleteText = "Sign-in did not complete.";

const kCallbackRules: readonly Rule[] = [
  when(has("provider is not enabled", "unsupported provider"), kGoogleUnavailableText),
  when(has("access_denied", "cancel"), kSignInCancelledText),
  when(has("code verifier", "invalid request", "nonce"), kLinkNoLongerValidText),
  when(has("rate limit", "too many"), kTooManyAttemptsText),
];

/** The wording of a failed return to `/auth/callback`; anything unmatched did not complete. */
export function callbackErrorText(message: string | null | undefined): string {
  return (message && firstMatch(kCallbackRules, message)) || kSignInDidNotCompleteText;
}
