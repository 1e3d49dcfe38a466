import { describe, expect, it } from "vitest";
import { jsonAnswer, kTestSettings, sharedBrowser, testSession } from "../service/testing/windows";
import {
  completeGoogleSignIn,
  kGoogleAuthorizeUrl,
  kGoogleReplyMaxAgeMs,
  kGoogleReplyMismatchText,
  kGoogleSignInKey,
  signInWithGoogle,
} from "./google-sign-in";
import { testContext } from "./testing/context";

const kSite = "https://orvane.example";

function googleWorld(options: { googleClientId?: string | null; pageOrigin?: string } = {}) {
  const idTokenRequests: unknown[] = [];
  const client = sharedBrowser().openWindow({
    settings: {
      ...kTestSettings,
      websiteOrigin: kSite,
      googleClientId: options.googleClientId === undefined ? "g-id" : options.googleClientId,
    },
    pageOrigin: options.pageOrigin ?? kSite,
    fetch: async (input, init) => {
      const url = new URL(String(input));
      if (url.searchParams.get("grant_type") === "id_token") {
        idTokenRequests.push(JSON.parse(String(init?.body)));
        return jsonAnswer(200, {
          ...testSession(),
          user: { id: "u1", email: "ada@example.test", user_metadata: {} },
        });
      }
      if (url.pathname === "/auth/v1/authorize")
        return jsonAnswer(400, {
          status: 400,
          code: "validation_failed",
          message: "Unsupported provider: provider is not enabled",
          details: null,
        });
      return jsonAnswer(404, {});
    },
  });
  const context = testContext({
    client,
    pageOrigin: options.pageOrigin ?? kSite,
    websiteOrigin: kSite,
  });
  return { context, idTokenRequests };
}

describe("Google sign-in", () => {
  it("on the website starts Google's own flow with a hashed nonce and keeps the plain values", async () => {
    const { context } = googleWorld();
    const started = await signInWithGoogle(context);
    expect(started.ok).toBe(true);
    const url = new URL(started.ok ? started.value : "");
    expect(url.origin + url.pathname).toBe(kGoogleAuthorizeUrl);
    const record = JSON.parse(context.session.getItem(kGoogleSignInKey)!);
    expect(record).toEqual({
      nonce: "01".repeat(32),
      state: "02".repeat(32),
      startedAt: context.clock.now,
    });
    expect(Object.fromEntries(url.searchParams)).toEqual({
      client_id: "g-id",
      redirect_uri: `${kSite}/auth/callback`,
      response_type: "id_token",
      scope: "openid email profile",
      nonce: await context.sha256Hex(record.nonce),
      state: record.state,
      prompt: "select_account",
    });
  });

  it("elsewhere asks the service, whose refusal is the failure", async () => {
    const { context } = googleWorld({ googleClientId: null });
    const started = await signInWithGoogle(context);
    expect(started).toMatchObject({
      ok: false,
      message: "Unsupported provider: provider is not enabled",
    });
    expect(context.session.getItem(kGoogleSignInKey)).toBeNull();
  });

  it.each([
    ["a reply at 10 minutes", kGoogleReplyMaxAgeMs, "same", true],
    ["a reply 10 minutes and 1 ms late", kGoogleReplyMaxAgeMs + 1, "same", false],
    ["a reply whose state differs", 0, "other", false],
    ["a reply dated before its start", -1, "same", false],
  ])("%s: accepted %s", async (_, age, state, accepted) => {
    const { context, idTokenRequests } = googleWorld();
    await signInWithGoogle(context);
    const record = JSON.parse(context.session.getItem(kGoogleSignInKey)!);
    context.clock.now += age;
    const reply = {
      idToken: "id.token.sig",
      state: state === "same" ? record.state : "f".repeat(64),
    };
    const answer = await completeGoogleSignIn(context, reply);
    if (accepted) {
      expect(answer).toMatchObject({ ok: true, value: { kind: "signed-in", user: { id: "u1" } } });
      expect(idTokenRequests).toEqual([
        { provider: "google", id_token: "id.token.sig", nonce: record.nonce },
      ]);
      expect(context.session.getItem(kGoogleSignInKey)).toBeNull();
    } else {
      expect(answer).toEqual({ ok: false, message: kGoogleReplyMismatchText });
      expect(idTokenRequests).toEqual([]);
      // The record stays for the real reply.
      expect(JSON.parse(context.session.getItem(kGoogleSignInKey)!)).toEqual(record);
    }
  });

  it("refuses a record whose nonce or state is short, and a reply with no record", async () => {
    const { context } = googleWorld();
    context.session.setItem(
      kGoogleSignInKey,
      JSON.stringify({ nonce: "short", state: "s".repeat(32), startedAt: context.clock.now }),
    );
    expect(await completeGoogleSignIn(context, { idToken: "t", state: "s".repeat(32) })).toEqual({
      ok: false,
      message: kGoogleReplyMismatchText,
    });
    context.session.removeItem(kGoogleSignInKey);
    expect(await completeGoogleSignIn(context, { idToken: "t", state: "s".repeat(32) })).toEqual({
      ok: false,
      message: kGoogleReplyMismatchText,
    });
  });
});
