import { describe, expect, it } from "vitest";
import { kSessionKey } from "../service/session-store";
import {
  canRequestDeletion,
  deletionReady,
  getEmailPreference,
  kDeletionTexts,
  requestAccountDeletion,
  setEmailPreference,
  type DeletionOutcome,
} from "./account-calls";
import { jsonAnswer, kWorldToken, onlineWorld, refusal } from "./testing/online-world";

const missing = () => refusal(404, "42883", "function api.x does not exist");

describe("the e-mail updates preference", () => {
  it("reads and writes the stored value with the session", async () => {
    const world = onlineWorld(({ path, body }) =>
      jsonAnswer(200, path.endsWith("_set") ? (body as { p_enabled: boolean }).p_enabled : false),
    );
    expect(await getEmailPreference(world.client)).toEqual({ kind: "value", value: false });
    expect(await setEmailPreference(world.client, true)).toEqual({ kind: "value", value: true });
    expect(world.procedures()).toEqual(["email_preference_get", "email_preference_set"]);
    expect(world.asked[1]!.body).toEqual({ p_enabled: true });
    expect(world.asked.every((a) => a.auth === `Bearer ${kWorldToken}`)).toBe(true);
  });

  it("takes an answer that is not a boolean as a failure, not as off", async () => {
    const world = onlineWorld(() => jsonAnswer(200, "yes"));
    expect((await getEmailPreference(world.client)).kind).toBe("error");
  });
});

describe("account deletion", () => {
  it.each<[string, unknown, boolean]>([
    ["enabled", { enabled: true }, true],
    ["not enabled", { enabled: false }, false],
    ["an odd answer", { enabled: "yes" }, false],
  ])("readiness: %s", async (_, body, ready) => {
    const world = onlineWorld(() => jsonAnswer(200, body));
    expect(await deletionReady(world.client)).toBe(ready);
  });

  it.each([
    ["unconfigured", missing],
    ["failing", () => refusal(500, "XX000", "boom")],
  ])("readiness is no while the procedure is %s", async (_, answer) => {
    expect(await deletionReady(onlineWorld(answer).client)).toBe(false);
  });

  it.each<[string, () => Response, DeletionOutcome]>([
    ["200", () => jsonAnswer(200, { ok: true }), "accepted"],
    ["202", () => jsonAnswer(202, { ok: true }), "accepted"],
    [
      "503 not ready",
      () =>
        jsonAnswer(503, {
          ok: false,
          status: 503,
          code: "account_deletion_not_ready",
          message: "x",
        }),
      "not-ready",
    ],
    ["503 of another kind", () => jsonAnswer(503, { error: "maintenance" }), "failed"],
    ["429", () => jsonAnswer(429, { ok: false, code: "rate_limited" }), "too-many"],
    ["401", () => jsonAnswer(401, { ok: false, code: "unauthenticated" }), "session-expired"],
    ["500", () => jsonAnswer(500, { ok: false }), "failed"],
    ["a page that is not JSON", () => new Response("<html>", { status: 502 }), "failed"],
    [
      "no answer",
      () => {
        throw new TypeError("Failed to fetch");
      },
      "failed",
    ],
  ])("the request answered %s", async (_, answer, outcome) => {
    const world = onlineWorld(({ path }) =>
      path === "/api/account/delete" ? answer() : jsonAnswer(204, undefined),
    );
    const other = world.another();
    expect(await requestAccountDeletion(world.client)).toBe(outcome);
    const request = world.asked.find((a) => a.path === "/api/account/delete")!;
    expect(request.method).toBe("POST");
    expect(request.auth).toBe(`Bearer ${kWorldToken}`);
    const signedOut = outcome === "accepted";
    expect(world.browser.storage.getItem(kSessionKey) === null).toBe(signedOut);
    // The other window reads the same stored session.
    const seen = await other.auth.session();
    expect(seen.ok ? (seen.value?.access_token ?? null) : "failed").toBe(
      signedOut ? null : kWorldToken,
    );
  });

  it("asks nothing without a session", async () => {
    const world = onlineWorld(() => jsonAnswer(200, {}), { signedIn: false });
    expect(await requestAccountDeletion(world.client)).toBe("no-session");
    expect(await requestAccountDeletion(null)).toBe("no-session");
    expect(world.asked).toEqual([]);
  });

  it("has a text for every outcome", () => {
    expect(kDeletionTexts).toMatchObject({
      accepted: "Your deletion request was accepted and you have been signed out.",
      "too-many": "Too many deletion requests. Try again later.",
      "session-expired": "Your session expired. Sign in again before deleting your account.",
      "no-session": "Sign in again before deleting your account.",
      failed: "We could not queue account deletion. Try again or email support.",
    });
  });

  it.each<[string, boolean]>([
    ["DELETE", true],
    ["delete", false],
    ["DELETE ", false],
    [" DELETE", false],
    ["Delete", false],
    ["DELET", false],
    ["", false],
  ])("the confirmation %j enables the button: %s", (typed, enabled) => {
    expect(canRequestDeletion(typed)).toBe(enabled);
  });
});
