// The account's operations against a running service: sign-up and its two answers, the mailed
// link, the sign-in wording of the service's real refusals, the reset link in this browser and
// another, a session ended elsewhere, and AppState following sign-out from another window.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  authStateLabel,
  completeOAuth,
  consumeResetLink,
  followAuthState,
  getAuthState,
  kResetLinkInvalidText,
  kResetOtherBrowserText,
  requestPasswordReset,
  resendConfirmation,
  signIn,
  signInErrorText,
  signOut,
  signUp,
  updatePassword,
} from "../../src/account/index";
import { testContext } from "../../src/account/testing/context";
import { createAppState } from "../../src/window/app-state";
import { sharedBrowser } from "../../src/service/testing/windows";
import { startService, type TestService } from "./start-service";

let service: TestService;
beforeAll(async () => {
  service = await startService();
});
afterAll(async () => {
  await service?.stop();
});

/** A browser profile with `count` windows, each with its account context on the website. */
function profile(count = 1) {
  const browser = sharedBrowser();
  return Array.from({ length: count }, () => {
    const client = browser.openWindow({
      fetch: (input, init) => fetch(input, init),
      settings: service.settings,
      pageOrigin: service.websiteUrl,
    });
    return testContext({
      client,
      pageOrigin: service.websiteUrl,
      websiteOrigin: service.websiteUrl,
    });
  });
}

const quiet = () => undefined;

describe("the account against the service", () => {
  it("signs up, words the service's refusals, and signs in through the mailed link", async () => {
    const [page] = profile() as [ReturnType<typeof profile>[0]];
    const email = `ada-${Date.now()}@example.test`;
    const first = await signUp(page, email, "correct horse");
    expect(first.ok).toBe(true);
    if (!first.ok) return;
    expect(first.value.state).toEqual({ kind: "signed-out" });
    expect(first.value.confirmation).toBe("sent");
    expect(first.value.created?.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(page.tags).toEqual([["event", "sign_up", { method: "email" }]]);

    // Right away a resend waits out the mail interval, in the service's own words.
    const resend = await resendConfirmation(page, email);
    expect(resend.ok).toBe(false);
    const waitText = signInErrorText(resend.ok ? "" : resend.message, undefined, quiet);
    expect(waitText).toMatch(/^Wait \d+ seconds before requesting another email\.$/);

    const unconfirmed = await signIn(page, email, "correct horse");
    expect(signInErrorText(unconfirmed.ok ? "" : unconfirmed.message, undefined, quiet)).toBe(
      "Confirm your email first — check your inbox.",
    );

    const again = await signUp(page, email, "correct horse");
    expect(again.ok && again.value.confirmation).toBe("ambiguous");
    expect(again.ok && again.value.created).toBeNull();
    expect(page.tags).toHaveLength(1);

    // Only the newest sign-up's link works.
    const link = new URL((await service.mail(email)).at(-1)!.link);
    const signedIn = await completeOAuth(page, link.searchParams.get("code")!);
    expect(signedIn).toMatchObject({ ok: true, value: { kind: "signed-in", user: { email } } });
    const state = await getAuthState(page);
    expect(state.ok && authStateLabel(state.value)).toBe(`${email} · Syncing`);

    const wrong = await signIn(page, email, "not it");
    expect(signInErrorText(wrong.ok ? "" : wrong.message, undefined, quiet)).toBe(
      "Email or password is incorrect.",
    );
  });

  it("resets a password through the link in this browser only", async () => {
    const user = await service.user();
    const [page] = profile() as [ReturnType<typeof profile>[0]];
    expect((await requestPasswordReset(page, user.email)).ok).toBe(true);
    const link = (await service.mail(user.email)).filter((m) => m.kind === "recovery").at(-1)!.link;
    expect(new URL(link).pathname).toBe("/auth/reset");

    const [elsewhere] = profile() as [ReturnType<typeof profile>[0]];
    expect(await consumeResetLink(elsewhere, link)).toMatchObject({
      ok: false,
      message: kResetOtherBrowserText,
    });

    const consumed = await consumeResetLink(page, link);
    expect(consumed).toMatchObject({ ok: true, value: { kind: "signed-in" } });
    expect((await updatePassword(page, "a brand new one")).ok).toBe(true);
    expect((await signOut(page)).ok).toBe(true);
    expect(await signIn(page, user.email, "a brand new one")).toMatchObject({
      ok: true,
      value: { kind: "signed-in", user: { id: user.id } },
    });

    // Used once: its verifier went with it, so the same link is refused here too.
    expect(await consumeResetLink(page, link)).toMatchObject({
      ok: false,
      message: kResetOtherBrowserText,
    });
    expect(
      await consumeResetLink(
        page,
        `${service.websiteUrl}/auth/reset?error=access_denied&error_description=Email+link+is+invalid`,
      ),
    ).toEqual({ ok: false, message: "Email link is invalid" });
    expect(
      await consumeResetLink(page, `${service.websiteUrl}/auth/reset?error_code=otp_expired`),
    ).toEqual({
      ok: false,
      message: kResetLinkInvalidText,
    });
  });

  it("a session ended elsewhere reads as signed out, and AppState follows in both windows", async () => {
    const user = await service.user();
    const [first, second] = profile(2) as [
      ReturnType<typeof profile>[0],
      ReturnType<typeof profile>[0],
    ];
    expect((await signIn(first, user.email, user.password)).ok).toBe(true);
    const apps = [createAppState(), createAppState()];
    const stops = [followAuthState(apps[0]!, first), followAuthState(apps[1]!, second)];
    await expect.poll(() => apps.map((app) => app.get().cloud)).toEqual(["on", "on"]);
    expect(apps[1]!.get().sb).toBe(second.client);

    expect((await signOut(second)).ok).toBe(true);
    expect(apps.map((app) => app.get().cloud)).toEqual(["signed-out", "signed-out"]);
    expect(apps.map((app) => app.get().sb)).toEqual([null, null]);
    stops.forEach((stop) => stop());

    // Signed in again, then every session ended from another device: the next check says so.
    expect((await signIn(first, user.email, user.password)).ok).toBe(true);
    const [other] = profile() as [ReturnType<typeof profile>[0]];
    expect((await signIn(other, user.email, user.password)).ok).toBe(true);
    expect((await other.client!.auth.signOut("global")).ok).toBe(true);
    expect(await getAuthState(first)).toEqual({ ok: true, value: { kind: "signed-out" } });
    expect(first.client!.auth.storedSession()).toBeNull();
  });
});
