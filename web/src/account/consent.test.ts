import { describe, expect, it } from "vitest";
import { kSessionKey } from "../service/session-store";
import { jsonAnswer, sharedBrowser, testSession } from "../service/testing/windows";
import {
  allowConsent,
  consentStep,
  denyConsent,
  grantFailedText,
  kApproveFailedText,
  kDefaultConsentScope,
  kDenyFailedText,
  kGrantsOffText,
  type ConsentStep,
} from "./consent";
import { testContext } from "./testing/context";

const kSite = "https://orvane.example";
const session = testSession();
const refusal = (status: number, code: string, message: string) =>
  jsonAnswer(status, { status, code, message, details: null });

interface World {
  signedIn?: boolean;
  redirectUri?: string;
  consentRequired?: boolean;
  grant?: () => Response;
  approve?: () => Response;
  redirectUrl?: string;
}

/** A signed-in page whose service knows the authorization "auth-1" of the app "cli-1". */
function consentWorld(world: World = {}) {
  const asked: { path: string; body: unknown }[] = [];
  const browser = sharedBrowser();
  if (world.signedIn !== false) browser.storage.setItem(kSessionKey, JSON.stringify(session));
  const client = browser.openWindow({
    pageOrigin: kSite,
    fetch: async (input, init) => {
      const url = new URL(String(input));
      const body = init?.body ? (JSON.parse(String(init.body)) as unknown) : null;
      asked.push({ path: url.pathname, body });
      if (url.pathname === "/auth/v1/user") return jsonAnswer(200, session.user);
      if (url.pathname === "/auth/v1/oauth/authorizations/auth-1")
        return jsonAnswer(200, {
          authorization_id: "auth-1",
          client: { id: "cli-1", name: "Claude" },
          redirect_uri: world.redirectUri ?? "https://claude.example/callback",
          scope: "notes:read notes:write",
          user: { id: "u1", email: "u1@example.test" },
          consent_required: world.consentRequired ?? true,
        });
      if (url.pathname === "/auth/v1/oauth/authorizations/auth-1/consent")
        return (
          world.approve?.() ??
          jsonAnswer(200, {
            redirect_url: world.redirectUrl ?? "https://claude.example/callback?code=c&state=s",
          })
        );
      if (url.pathname === "/rpc/v1/api_oauth_grant_set")
        return world.grant?.() ?? jsonAnswer(200, true);
      return refusal(404, "P0002", "not found");
    },
  });
  const context = testContext({ client, pageOrigin: kSite, websiteOrigin: kSite });
  return { context, asked };
}

const page = (query: string) => `${kSite}/oauth/consent${query}`;

describe("the consent page's steps", () => {
  it.each<[string, World, Partial<ConsentStep>]>([
    ["", {}, { kind: "nothing" }],
    ["?authorization_id=", {}, { kind: "nothing" }],
    [
      "?authorization_id=auth-1&x=1",
      { signedIn: false },
      {
        kind: "sign-in",
        path: "/auth?next=%2Foauth%2Fconsent%3Fauthorization_id%3Dauth-1%26x%3D1",
      },
    ],
    ["?authorization_id=gone", {}, { kind: "invalid" }],
    [
      "?authorization_id=auth-1",
      { consentRequired: false },
      { kind: "go", url: "https://claude.example/callback?code=c&state=s" },
    ],
    [
      "?authorization_id=auth-1",
      { consentRequired: false, redirectUrl: "javascript:alert(1)" },
      { kind: "invalid" },
    ],
    [
      "?authorization_id=auth-1",
      {},
      { kind: "ask", email: "u1@example.test", returnHost: "claude.example", local: false },
    ],
    [
      "?authorization_id=auth-1",
      { redirectUri: "http://127.0.0.1:7777/cb" },
      { kind: "ask", returnHost: "127.0.0.1:7777", local: true },
    ],
    [
      "?authorization_id=auth-1",
      { redirectUri: "http://[::1]:7777/cb" },
      { kind: "ask", local: true },
    ],
    [
      "?authorization_id=auth-1",
      { redirectUri: "http://localhost/cb" },
      { kind: "ask", local: true },
    ],
  ])("%s %j", async (query, world, expected) => {
    const { context } = consentWorld(world);
    expect(await consentStep(context, page(query))).toMatchObject(expected);
  });

  it("without a service there is nothing to connect to", async () => {
    const context = testContext({ client: null });
    expect(await consentStep(context, page("?authorization_id=auth-1"))).toEqual({
      kind: "no-service",
    });
  });
});

async function askStep(world: World = {}) {
  const made = consentWorld(world);
  const step = await consentStep(made.context, page("?authorization_id=auth-1"));
  if (step.kind !== "ask") throw new Error(`not asking: ${step.kind}`);
  made.asked.length = 0;
  return { ...made, request: step.request };
}

describe("answering the app", () => {
  it.each([
    ["read", ["notes:read"]],
    [kDefaultConsentScope, ["notes:read", "notes:write"]],
  ] as const)("%s: records the grant first, then approves", async (choice, scopes) => {
    const { context, asked, request } = await askStep();
    expect(await allowConsent(context, request, choice)).toEqual({
      ok: true,
      url: "https://claude.example/callback?code=c&state=s",
    });
    expect(asked.map((a) => a.path)).toEqual([
      "/rpc/v1/api_oauth_grant_set",
      "/auth/v1/oauth/authorizations/auth-1/consent",
    ]);
    expect(asked[0]!.body).toEqual({
      p_client_id: "cli-1",
      p_scopes: scopes,
      p_client_name: "Claude",
    });
    expect(asked[1]!.body).toEqual({ action: "approve" });
  });

  it.each([
    [() => refusal(404, "42883", "function api_oauth_grant_set does not exist"), kGrantsOffText],
    [
      () => refusal(403, "42501", "no pending authorization for this client"),
      grantFailedText("no pending authorization for this client"),
    ],
  ])("a refused grant is said and nothing is approved", async (grant, text) => {
    const { context, asked, request } = await askStep({ grant });
    expect(await allowConsent(context, request, "read")).toEqual({ ok: false, message: text });
    expect(asked.map((a) => a.path)).toEqual(["/rpc/v1/api_oauth_grant_set"]);
  });

  it("a failed approval or denial has its own words", async () => {
    const failing = { approve: () => refusal(409, "55000", "already answered") };
    const { context, request } = await askStep(failing);
    expect(await allowConsent(context, request, "read")).toEqual({
      ok: false,
      message: kApproveFailedText,
    });
    expect(await denyConsent(context, request)).toEqual({ ok: false, message: kDenyFailedText });
  });

  it("a denial follows the app's return address", async () => {
    const back = "https://claude.example/callback?error=access_denied&state=s";
    const { context, asked, request } = await askStep({ redirectUrl: back });
    expect(await denyConsent(context, request)).toEqual({ ok: true, url: back });
    expect(asked.map((a) => a.body)).toEqual([{ action: "deny" }]);
  });
});
