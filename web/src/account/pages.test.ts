import { describe, expect, it } from "vitest";
import {
  authModeOf,
  confirmationSentText,
  googleStartErrorText,
  kCouldNotStartLoginText,
  kGoogleNotAvailableText,
  kMaybeExistsText,
  offersResend,
  signUpNotice,
} from "./auth-page";
import { gateSignInPath, gatesPath, gateView, isSignInPageRoute } from "./gate";
import {
  kMismatchText,
  kTooShortText,
  newPasswordProblem,
  updatePasswordErrorText,
} from "./reset-page";
import { kPasswordRefusedText, kResetExpiredText } from "./reset-page";
import { kSignedOut } from "./auth-state";

describe("the gate of the in-app pages", () => {
  it.each([
    ["/app", false, true],
    ["/app/notes", false, true],
    ["/app/settings/connections?slack=connected", false, true],
    ["/app.html", false, true],
    ["/app/notes", true, false],
    ["/", false, false],
    ["/auth", false, false],
    ["/application", false, false],
  ])("%s (shell %s) is gated: %s", (path, shell, gated) => {
    expect(gatesPath(path, shell)).toBe(gated);
  });

  it.each([
    ["/auth", true],
    ["/auth/callback", true],
    ["/auth/reset/", true],
    ["/oauth/consent", true],
    ["/authx", false],
    ["/app", false],
  ])("%s stands outside the frame: %s", (path, outside) => {
    expect(isSignInPageRoute(path)).toBe(outside);
  });

  it("sends a signed-out visitor to sign in with the page to come back to", () => {
    expect(gateSignInPath("/app/note", "?id=a&b=1")).toBe(
      "/auth?next=%2Fapp%2Fnote%3Fid%3Da%26b%3D1",
    );
  });

  it("offline, a session that vanished after being signed in is unknown, not signed out", () => {
    const signedOut = { ok: true as const, value: kSignedOut };
    expect(gateView(signedOut, { online: false, wasSignedIn: true })).toBe("checking");
    expect(gateView(signedOut, { online: true, wasSignedIn: true })).toBe("leaving");
    expect(gateView(signedOut, { online: false, wasSignedIn: false })).toBe("leaving");
    expect(gateView({ ok: false, message: "x" }, { online: true, wasSignedIn: false })).toBe(
      "failed",
    );
    expect(
      gateView(
        { ok: true, value: { kind: "cloud-off", configured: false } },
        { online: true, wasSignedIn: false },
      ),
    ).toBe("open");
  });
});

describe("the sign-in page's decisions", () => {
  it("opens in sign-up mode only for mode=signup", () => {
    expect(authModeOf(new URLSearchParams("mode=signup"))).toBe("signup");
    expect(authModeOf(new URLSearchParams("mode=SIGNUP"))).toBe("signin");
    expect(authModeOf(new URLSearchParams(""))).toBe("signin");
  });

  it("says what a sign-up awaiting confirmation did", () => {
    const outcome = { state: kSignedOut, created: null };
    expect(signUpNotice({ ...outcome, confirmation: "sent" }, "a@b.test")).toBe(
      confirmationSentText("a@b.test"),
    );
    expect(signUpNotice({ ...outcome, confirmation: "ambiguous" }, "a@b.test")).toBe(
      kMaybeExistsText,
    );
  });

  it.each([
    ["Email not confirmed", undefined, true],
    ["User already registered", undefined, true],
    ["x", "user_already_exists", true],
    ["x", "email_not_confirmed", true],
    ["Invalid login credentials", "invalid_credentials", false],
  ])("%s / %s offers the resend block: %s", (message, code, offered) => {
    expect(offersResend(message, code)).toBe(offered);
  });

  it("words a failed start of Google's sign-in", () => {
    expect(googleStartErrorText("Too many attempts. Wait a minute and try again.", "x")).toBe(
      "Too many attempts. Wait a minute and try again.",
    );
    expect(googleStartErrorText(null, "Unsupported provider: provider is not enabled")).toBe(
      kGoogleNotAvailableText,
    );
    expect(googleStartErrorText(null, "boom")).toBe(kCouldNotStartLoginText);
  });
});

describe("the reset page's new password", () => {
  it.each([
    ["12345", "12345", kTooShortText],
    ["123456", "1234567", kMismatchText],
    ["123456", "123456", null],
  ])("%s / %s → %s", (password, repeat, problem) => {
    expect(newPasswordProblem(password, repeat)).toBe(problem);
  });

  it.each([
    ["Invalid JWT", kResetExpiredText],
    ["Session expired", kResetExpiredText],
    ["Password should be at least 6 characters", kPasswordRefusedText],
  ])("%s → %s", (message, text) => {
    expect(updatePasswordErrorText(message)).toBe(text);
  });
});
