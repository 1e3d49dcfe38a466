// Invitation links: `/auth?ref=<32 lower-case hex digits>` opened in a plain browser goes through
// the website's referral capture, which keeps the invitation and comes back to sign-up. Any
// other `ref` is ignored.

import { sanitizeNextPath } from "./return-path";

export const kReferralCapturePath = "/api/gtm/referral/capture";
const kReferral = /^[0-9a-f]{32}$/;

/** The address the sign-in page replaces itself with, or null to stay. */
export function invitationTarget(href: string, where: { inShell: boolean }): string | null {
  if (where.inShell) return null;
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  const ref = url.searchParams.get("ref");
  if (!ref || !kReferral.test(ref)) return null;
  const signUp = new URLSearchParams({
    mode: "signup",
    next: sanitizeNextPath(url.searchParams.get("next") ?? "/app", url.origin),
  });
  const capture = new URLSearchParams({ ref, next: `/auth?${signUp.toString()}` });
  return `${kReferralCapturePath}?${capture.toString()}`;
}
