// Every settings call takes the service's answers alike: a missing table, procedure or column
// is "unconfigured", anything else that fails is its message.

import { describe, expect, it } from "vitest";
import type { ServiceClient } from "../service/index";
import { getEmailPreference, setEmailPreference } from "./account-calls";
import { deleteAiKey, listAiKeys, storeAiKey } from "./ai-key-calls";
import {
  createApiKey,
  listApiKeys,
  listGrants,
  revokeApiKey,
  revokeGrant,
} from "./api-access-calls";
import type { OnlineAnswer } from "./online-call";
import { onlineWorld, refusal } from "./testing/online-world";

const kCalls: [string, (client: ServiceClient | null) => Promise<OnlineAnswer<unknown>>][] = [
  ["email_preference_get", (c) => getEmailPreference(c)],
  ["email_preference_set", (c) => setEmailPreference(c, true)],
  ["billing_my_byok_keys", (c) => listAiKeys(c)],
  ["store_byok_key", (c) => storeAiKey(c, "openai", "sk-0123456789abcdef")],
  ["delete_byok_key", (c) => deleteAiKey(c, "openai")],
  ["api_my_keys", (c) => listApiKeys(c)],
  ["api_key_create", (c) => createApiKey(c, "CLI", "read")],
  ["api_key_revoke", (c) => revokeApiKey(c, "k1")],
  ["api_my_oauth_grants", (c) => listGrants(c)],
  ["api_oauth_grant_revoke", (c) => revokeGrant(c, "cli-1")],
];

describe.each(kCalls)("%s", (name, call) => {
  it.each([
    ["a missing procedure", refusal(404, "42883", `function api.${name} does not exist`)],
    ["a missing table", refusal(400, "42P01", 'relation "api.keys" does not exist')],
    ["a missing column", refusal(400, "42703", "column x does not exist")],
  ])("answers unconfigured for %s", async (_, answer) => {
    const world = onlineWorld(() => answer.clone());
    expect(await call(world.client)).toEqual({ kind: "unconfigured" });
    expect(world.procedures()).toEqual([name]);
  });

  it.each([
    ["a refusal", () => refusal(400, "22023", "name must not be empty"), "name must not be empty"],
    ["an expired session", () => refusal(401, "bad_jwt", "JWT expired"), "JWT expired"],
    [
      "no answer",
      () => {
        throw new TypeError("Failed to fetch");
      },
      "Failed to fetch",
    ],
  ])("answers the text of %s", async (_, answer, text) => {
    const world = onlineWorld(answer);
    expect(await call(world.client)).toEqual({ kind: "error", message: text });
  });

  it("fails without a service client, asking nothing", async () => {
    expect((await call(null)).kind).toBe("error");
  });
});
