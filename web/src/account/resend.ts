// The resend block after a sign-up that awaits confirmation: a 60-second cool-down counted down
// in whole seconds, then one request at a time, always ending with the same line, whether or not
// the address needed a link (so the page never tells whether an account exists).

import type { AccountContext } from "./context";
import { resendConfirmation } from "./operations";

export const kResendCooldownMs = 60_000;
export const kResendLabel = "Resend confirmation";
export const resendInLabel = (seconds: number) => `Resend confirmation in ${seconds}s`;
export const kResendingLabel = "Sending confirmation…";
export const kResendDoneText =
  "If this address needs confirmation, a new link is on its way. Check your spam folder too.";
export const kAlreadyConfirmedText =
  "Already confirmed? Sign in, or use Forgot password to recover access.";

export interface ResendButton {
  label: string;
  disabled: boolean;
  /** Milliseconds until the label changes next; null when it will not change by itself. */
  nextChangeMs: number | null;
}

/** The button at `now`, for a cool-down started at `startedAt` (null: none). */
export function resendButton(
  startedAt: number | null,
  now: number,
  sending: boolean,
): ResendButton {
  if (sending) return { label: kResendingLabel, disabled: true, nextChangeMs: null };
  const left =
    startedAt === null ? 0 : Math.min(kResendCooldownMs, startedAt + kResendCooldownMs - now);
  if (left <= 0) return { label: kResendLabel, disabled: false, nextChangeMs: null };
  const seconds = Math.ceil(left / 1000);
  return {
    label: resendInLabel(seconds),
    disabled: true,
    nextChangeMs: left - (seconds - 1) * 1000,
  };
}

/** Sends the link again; the answer is the line to show, the same whatever happened. */
export async function resendAndSay(context: AccountContext, email: string): Promise<string> {
  const sent = await resendConfirmation(context, email);
  if (!sent.ok) context.log("[auth] resend failed:", sent.message);
  return kResendDoneText;
}
