import { describe, expect, it } from "vitest";
import { kPkceKey } from "../service/pkce";
import { kSessionKey } from "../service/session-store";
import { jsonAnswer, sharedBrowser, testSession } from "../service/testing/windows";
import {
  completeCallback,
  kConfirmationExpiredText,
  kConfirmationInvalidText,
  type CallbackOutcome,
} from "./callback";
import { kGoogleSignInKey } from "./google-sign-in";
import { kReturnPathKey } from "./return-path";
import {
  kGoogleUnavailableText,
  kLinkNoLongerValidText,
  kSignInCancelledText,
  kSignInDidNotCompleteText,
} from "./sign-in-wording";
import { testContext } from "./testing/context";

const kSite = "https://orvane.example";
const session = testSession();
const refusal = (status: number, code: string, message: string) =>
  jsonAnswer(status, { status, code, message, details: null });

/** A page on the website whose service accepts only the secrets named `good`. */
function callbackWorld(options: { signedInAlready?: boolean } = {}) {
  const asked: string[] = [];
  const browser = sharedBrowser();
  if (options.signedInAlready) browser.storage.setItem(kSessionKey, JSON.stringify(session));
  browser.storage.setItem(kPkceKey, "v".repeat(43));
  const client = browser.openWindow({
    pageOrigin: kSite,
    fetch: async (input, init) => {
      const url = new URL(String(input));
      const body = init?.body ? (JSON.parse(String(init.body)) as Record<string, string>) : {};
      const grant = url.searchParams.get("grant_type");
      asked.push(grant ? `${url.pathname}?${grant}` : url.pathname);
      if (url.pathname === "/auth/v1/verify")
        return body.token_hash === "good"
          ? jsonAnswer(200, session)
          : refusal(403, "otp_expired", "Email link is invalid or has expired");
      if (grant === "pkce")
        return body.auth_code === "good"
          ? jsonAnswer(200, session)
          : refusal(
              400,
              "bad_code_verifier",
              "code challenge does not match previously saved code verifier",
            );
      if (grant === "id_token") return jsonAnswer(200, session);
      if (url.pathname === "/auth/v1/user") return jsonAnswer(200, session.user);
      return refusal(404, "not_found", "No such route");
    },
  });
  const context = testContext({ client, pageOrigin: kSite, websiteOrigin: kSite });
  return { context, asked, browser };
}

const go = (path = "/app"): CallbackOutcome => ({ kind: "go", path });
const failed = (message: string): CallbackOutcome => ({ kind: "failed", message });

describe("the sign-in callback", () => {
  it.each([
    // The order: a fragment's reply before the query's error, the error before a link secret,
    // the secret before a code.
    ["?code=good#state=S&error=access_denied", failed(kSignInCancelledText), []],
    ["?error=access_denied&token_hash=good&type=signup", failed(kSignInCancelledText), []],
    [
      "?error_description=Unsupported+provider%3A+provider+is+not+enabled&error=server_error",
      failed(kGoogleUnavailableText),
      [],
    ],
    ["?token_hash=good&type=signup&code=bad", go(), ["/auth/v1/verify"]],
    ["?token_hash=good&type=email_change", go(), ["/auth/v1/verify"]],
    ["?token_hash=bad&type=email", failed(kConfirmationExpiredText), ["/auth/v1/verify"]],
    ["?token_hash=good&type=recovery", failed(kConfirmationInvalidText), []],
    ["?code=good", go(), ["/auth/v1/token?pkce"]],
    ["?code=bad", failed(kLinkNoLongerValidText), ["/auth/v1/token?pkce"]],
    ["", failed(kSignInDidNotCompleteText), []],
  ])("%s → %j", async (address, expected, requests) => {
    const { context, asked } = callbackWorld();
    const answer = await completeCallback(context, `${kSite}/auth/callback${address}`);
    expect(answer.outcome).toEqual(expected);
    expect(answer.clearFragment).toBe(address.includes("#"));
    // Failures ask once more whether a session exists; signed out, none is there to check.
    expect(asked).toEqual(requests);
  });

  it("every failure goes on when a session exists anyway", async () => {
    for (const address of [
      "?error=access_denied",
      "?token_hash=bad&type=signup",
      "?code=bad",
      "",
    ]) {
      const { context } = callbackWorld({ signedInAlready: true });
      const answer = await completeCallback(context, `${kSite}/auth/callback${address}`);
      expect(answer.outcome, address).toEqual(go());
    }
  });

  it("goes to the kept return path, once", async () => {
    const { context } = callbackWorld();
    context.local.setItem(
      kReturnPathKey,
      JSON.stringify({ path: "/app/note?id=x", at: context.clock.now }),
    );
    expect((await completeCallback(context, `${kSite}/auth/callback?code=good`)).outcome).toEqual(
      go("/app/note?id=x"),
    );
    expect(context.local.getItem(kReturnPathKey)).toBeNull();
  });

  it("a Google reply in the fragment completes the sign-in started here", async () => {
    const { context, asked } = callbackWorld();
    const state = "s".repeat(64);
    context.session.setItem(
      kGoogleSignInKey,
      JSON.stringify({ nonce: "n".repeat(64), state, startedAt: context.clock.now }),
    );
    const answer = await completeCallback(
      context,
      `${kSite}/auth/callback#state=${state}&id_token=tok`,
    );
    expect(answer).toEqual({ outcome: go(), clearFragment: true });
    expect(asked).toEqual(["/auth/v1/token?id_token"]);

    const stray = await completeCallback(
      context,
      `${kSite}/auth/callback#state=${"x".repeat(64)}&id_token=tok`,
    );
    // Signed in by the first reply, the stray one still goes on.
    expect(stray.outcome).toEqual(go());
  });
});
