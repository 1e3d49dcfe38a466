import { describe, expect, it } from "vitest";
import {
  callbackErrorText,
  kAccountUnmappedLog,
  kAlreadyRegisteredText,
  kConfirmFirstText,
  kEmailInvalidText,
  kEmailLoginOffText,
  kEmailSignupOffText,
  kGoogleUnavailableText,
  kLinkNoLongerValidText,
  kSignInCancelledText,
  kSignInDidNotCompleteText,
  kSomethingWentWrongText,
  kTooManyAttemptsText,
  kWeakPasswordText,
  kWrongCredentialsText,
  signInErrorText,
} from "./sign-in-wording";

describe("sign-in wording", () => {
  it.each([
    ["Email logins are disabled", kEmailLoginOffText],
    ["provider_disabled: invalid login credentials", kEmailLoginOffText],
    ["Signups not allowed for this instance", kEmailSignupOffText],
    ["Invalid login credentials", kWrongCredentialsText],
    ["Email not confirmed", kConfirmFirstText],
    ["User already registered", kAlreadyRegisteredText],
    // The service's rate-limit message names its wait: the wait wins over "rate limit".
    [
      "For security purposes, you can only request this after 42 seconds.",
      "Wait 42 seconds before requesting another email.",
    ],
    [
      "Email rate limit exceeded, try after 1 second",
      "Wait 1 seconds before requesting another email.",
    ],
    // No number of seconds: the plain rate-limit rule, though the message names the email.
    ["Email rate limit exceeded", kTooManyAttemptsText],
    ["Too many requests", kTooManyAttemptsText],
    ["Unable to validate email address: invalid format", kEmailInvalidText],
    ["Password should be at least 6 characters.", kWeakPasswordText],
    // "password" comes last: an invalid-credentials message never reads as a weak password.
    ["invalid login credentials (password)", kWrongCredentialsText],
  ])("%j → %j", (message, expected) => {
    expect(signInErrorText(message, kAccountUnmappedLog, () => undefined)).toBe(expected);
  });

  it("logs an unmatched message under the caller's line and asks to try again", () => {
    const lines: unknown[][] = [];
    const text = signInErrorText("Database unreachable", kAccountUnmappedLog, (...items) =>
      lines.push(items),
    );
    expect(text).toBe(kSomethingWentWrongText);
    expect(lines).toEqual([["[account] unmapped sign-in error:", "Database unreachable"]]);
  });
});

describe("callback wording", () => {
  it.each([
    ["Unsupported provider: provider is not enabled", kGoogleUnavailableText],
    ["access_denied", kSignInCancelledText],
    ["The user cancelled the sign-in", kSignInCancelledText],
    ["code challenge does not match previously saved code verifier", kLinkNoLongerValidText],
    [
      "invalid request: this sign-in reply does not match a sign-in started here",
      kLinkNoLongerValidText,
    ],
    ["Nonce mismatch", kLinkNoLongerValidText],
    ["Request rate limit reached", kTooManyAttemptsText],
    ["Email link is invalid or has expired", kSignInDidNotCompleteText],
    [null, kSignInDidNotCompleteText],
  ])("%j → %j", (message, expected) => {
    expect(callbackErrorText(message)).toBe(expected);
  });
});
