import { describe, expect, it } from "vitest";
import {
  createApiKey,
  listApiKeys,
  listGrants,
  revokeApiKey,
  revokeGrant,
} from "./api-access-calls";
import { appName, clientIdShort, lastUseText, scopeLabel } from "./api-access-texts";
import { jsonAnswer, onlineWorld, refusal } from "./testing/online-world";

const key = (id: string, revoked: string | null = null) => ({
  id,
  name: `key ${id}`,
  key_prefix: `orv_${id}`,
  scopes: ["notes:read"],
  created_at: "2026-12-01T12:00:00Z",
  last_used_at: null,
  revoked_at: revoked,
});

describe("API keys", () => {
  it("lists the keys not revoked, and skips rows it cannot read", async () => {
    const world = onlineWorld(() =>
      jsonAnswer(200, [key("a"), key("b", "2026-12-02T00:00:00Z"), { name: "no id" }, key("c")]),
    );
    const answer = await listApiKeys(world.client);
    expect(answer.kind === "value" && answer.value.map((k) => k.keyPrefix)).toEqual([
      "orv_a",
      "orv_c",
    ]);
  });

  it.each([
    ["read" as const, ["notes:read"]],
    ["write" as const, ["notes:read", "notes:write"]],
  ])(
    "creates a %s key with its scopes and a trimmed name of at most 80 characters",
    async (access, scopes) => {
      const world = onlineWorld(() => jsonAnswer(200, { ...key("n"), key: "orv_secret" }));
      const answer = await createApiKey(world.client, `  ${"x".repeat(100)}  `, access);
      expect(world.asked[0]!.body).toEqual({ p_name: "x".repeat(80), p_scopes: scopes });
      expect(answer).toMatchObject({ kind: "value", value: { id: "n", key: "orv_secret" } });
    },
  );

  it("takes a created row without its key as a failure", async () => {
    const world = onlineWorld(() => jsonAnswer(200, key("n")));
    expect((await createApiKey(world.client, "CLI", "read")).kind).toBe("error");
  });

  it.each([true, false])("answers the revocation's %s", async (revoked) => {
    const world = onlineWorld(() => jsonAnswer(200, revoked));
    expect(await revokeApiKey(world.client, "k1")).toEqual({ kind: "value", value: revoked });
    expect(world.asked[0]!.body).toEqual({ p_id: "k1" });
  });
});

describe("connected apps", () => {
  it("lists the grants not revoked", async () => {
    const world = onlineWorld(() =>
      jsonAnswer(200, [
        { id: "g1", client_id: "cli-one-long-id", client_name: "Tool", scopes: ["notes:read"] },
        { id: "g2", client_id: "cli-2", client_name: null, scopes: [], revoked_at: "2026-12-01" },
      ]),
    );
    const answer = await listGrants(world.client);
    expect(answer.kind === "value" && answer.value.map((g) => g.clientId)).toEqual([
      "cli-one-long-id",
    ]);
  });

  it.each<[string, () => Response, unknown]>([
    ["removed", () => new Response(null, { status: 204 }), { kind: "value", value: true }],
    [
      "not found (counts as removed)",
      () => refusal(404, "not_found", "no grant"),
      { kind: "value", value: true },
    ],
    [
      "refused",
      () => refusal(500, "XX000", "auth is down"),
      { kind: "error", message: "auth is down" },
    ],
  ])("revokes the grant, then the sign-in side's consent: %s", async (_, consent, outcome) => {
    const world = onlineWorld(({ path }) =>
      path.startsWith("/rpc/v1/") ? jsonAnswer(200, true) : consent(),
    );
    expect(await revokeGrant(world.client, "cli 1")).toEqual(outcome);
    expect(world.asked.map((a) => `${a.method} ${a.path}${a.query}`)).toEqual([
      "POST /rpc/v1/api_oauth_grant_revoke",
      "DELETE /auth/v1/user/oauth/grants?client_id=cli%201",
    ]);
    expect(world.asked[0]!.body).toEqual({ p_client_id: "cli 1" });
  });

  it("leaves the consent alone when the grant could not be revoked", async () => {
    const world = onlineWorld(() => refusal(404, "42883", "function does not exist"));
    expect(await revokeGrant(world.client, "cli-1")).toEqual({ kind: "unconfigured" });
    expect(world.asked).toHaveLength(1);
  });
});

describe("how keys and apps read", () => {
  it.each<[string[], string]>([
    [[], "Not included"],
    [["notes:read"], "Read-only"],
    [["notes:read", "notes:write"], "Read & write"],
    [["notes:write"], "Read & write"],
    [["other"], "Read-only"],
  ])("scopes %j read %s", (scopes, label) => {
    expect(scopeLabel(scopes)).toBe(label);
  });

  it.each<[string | null, string]>([
    [null, "never used"],
    ["not a date", "never used"],
    ["2026-03-05T12:00:00Z", "used Mar 5, 2026"],
  ])("last use %j reads %s", (at, text) => {
    const inUtc = new Intl.DateTimeFormat("en-US", {
      month: "short",
      day: "numeric",
      year: "numeric",
      timeZone: "UTC",
    });
    expect(lastUseText(at, inUtc)).toBe(text);
  });

  it("names an app by its name, else by the start of its client id", () => {
    expect(appName("Tool", "abcdefghijk")).toBe("Tool");
    expect(appName(null, "abcdefghijk")).toBe("App abcdefgh");
    expect(appName("  ", "abc")).toBe("App abc");
    expect(clientIdShort("abcdefghijk")).toBe("abcdefgh");
  });
});
