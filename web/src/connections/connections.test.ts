import { describe, expect, it } from "vitest";
import { kSessionKey } from "../service/session-store";
import { jsonAnswer, sharedBrowser, testSession } from "../service/testing/windows";
import type { ServiceError } from "../service/index";
import {
  disconnect,
  kGenericRefusalText,
  kSignInAgainText,
  kSlackRateLimitedText,
  kUnavailableText,
  kUnreachableText,
  loadNotion,
  loadSlack,
  refusalText,
  saveImport,
  searchNotion,
  startConnection,
  type Provider,
} from "./index";

const kSite = "http://website.test";

/** A signed-in page whose web API answers `answer` for every request, recording them. */
function apiWorld(answer: (path: string, body: unknown) => Response) {
  const asked: { method: string; path: string; body: unknown; auth: string | null }[] = [];
  const browser = sharedBrowser();
  browser.storage.setItem(kSessionKey, JSON.stringify(testSession("u1", "tok")));
  const client = browser.openWindow({
    pageOrigin: kSite,
    fetch: async (input, init) => {
      const url = new URL(String(input));
      const body = init?.body ? (JSON.parse(String(init.body)) as unknown) : null;
      const headers = new Headers(init?.headers);
      asked.push({
        method: init?.method ?? "GET",
        path: url.pathname,
        body,
        auth: headers.get("authorization"),
      });
      return answer(url.pathname, body);
    },
  });
  return { client, asked };
}

const error = (status: number, code: string, message = "refused"): ServiceError => ({
  status,
  code,
  message,
  details: null,
});

describe("the cards' refusals", () => {
  it.each<[Provider, ServiceError, string]>([
    ["notion", error(409, "reconnect_required"), "Reconnect Notion to continue."],
    ["notion", error(429, "rate_limited"), "Notion is busy. Try again shortly."],
    ["notion", error(400, "bad_link"), "Choose a Notion page or paste its page link."],
    [
      "notion",
      error(404, "page_unavailable"),
      "That page was not shared with Orvane, or it is no longer available.",
    ],
    ["notion", error(413, "page_too_large"), "This page is too large to preview as one note."],
    ["notion", error(410, "preview_expired"), "Preview this page again before saving."],
    ["notion", error(404, "folder_not_found"), "Choose a folder you can access."],
    ["notion", error(503, "notion_unconfigured"), kUnavailableText.notion],
    ["notion", error(401, "unauthenticated"), kSignInAgainText.notion],
    ["notion", error(401, "no_session"), kSignInAgainText.notion],
    ["notion", error(500, "boom"), kGenericRefusalText.notion],
    // A page of some proxy, not the service's JSON.
    ["notion", error(502, "502", "Bad Gateway"), kUnreachableText],
    ["notion", error(200, "not_an_object"), kUnreachableText],
    ["slack", error(503, "slack_unconfigured"), kUnavailableText.slack],
    ["slack", error(429, "429"), kSlackRateLimitedText],
    ["slack", error(400, "bad_link"), "Use a message link from a public Slack channel."],
    ["slack", error(410, "preview_expired"), "Preview this message again before saving."],
    ["slack", error(409, "reconnect_required"), "Reconnect Slack to continue."],
    ["slack", error(401, "unauthenticated"), kSignInAgainText.slack],
    ["slack", error(500, "page_too_large"), kGenericRefusalText.slack],
    ["notion", error(0, "network_error", "Failed to fetch"), "Couldn't find Notion pages — "],
  ])("%s %j", (provider, refused, text) => {
    const said = refusalText(provider, "find Notion pages", refused, () => undefined);
    if (refused.code === "network_error") expect(said.startsWith(text)).toBe(true);
    else expect(said).toBe(text);
  });
});

describe("the cards' requests", () => {
  it("carries the bearer, reads the workspaces and flags the ones to reconnect", async () => {
    const { client, asked } = apiWorld(() =>
      jsonAnswer(200, {
        ok: true,
        configured: true,
        workspaces: [
          { workspaceId: "w1", workspaceName: "Team" },
          { workspaceId: "w2", workspaceName: "Old", reconnectRequired: true },
        ],
      }),
    );
    expect(await loadNotion(client)).toEqual({
      ok: true,
      value: {
        configured: true,
        workspaces: [
          { workspaceId: "w1", workspaceName: "Team", reconnectRequired: false },
          { workspaceId: "w2", workspaceName: "Old", reconnectRequired: true },
        ],
      },
    });
    expect(asked).toEqual([
      { method: "GET", path: "/api/integrations/notion", body: null, auth: "Bearer tok" },
    ]);
  });

  it("an answer that is not a JSON object is not the connection service", async () => {
    for (const body of [null, [1, 2], "text"]) {
      const { client } = apiWorld(() => jsonAnswer(200, body));
      const answer = await loadSlack(client);
      expect(answer.ok).toBe(false);
      if (!answer.ok)
        expect(refusalText("slack", "load connections", answer.error)).toBe(kUnreachableText);
    }
  });

  it.each<[Provider, string, string | null]>([
    [
      "notion",
      "https://api.notion.com/v1/oauth/authorize?client_id=x",
      "https://api.notion.com/v1/oauth/authorize?client_id=x",
    ],
    ["notion", "https://api.notion.com/v1/oauth/authorize.evil.example/?x", null],
    ["notion", "https://evil.example/?https://api.notion.com/v1/oauth/authorize", null],
    [
      "slack",
      "https://slack.com/oauth/v2/authorize?client_id=x",
      "https://slack.com/oauth/v2/authorize?client_id=x",
    ],
    ["slack", "https://api.notion.com/v1/oauth/authorize?client_id=x", null],
    ["slack", "", null],
  ])("%s /start answering %s goes to %s", async (provider, url, expected) => {
    const { client, asked } = apiWorld(() => jsonAnswer(200, { ok: true, url }));
    expect(await startConnection(client, provider)).toEqual({ ok: true, value: expected });
    expect(asked[0]).toMatchObject({ method: "POST", path: `/api/integrations/${provider}/start` });
  });

  it("disconnects by the provider's own id and reports an unconfirmed revocation", async () => {
    const { client, asked } = apiWorld(() => jsonAnswer(200, { ok: true, providerRevoked: false }));
    expect(await disconnect(client, "slack", "T1")).toEqual({
      ok: true,
      value: { providerRevoked: false },
    });
    expect(await disconnect(client, "notion", "w1")).toEqual({
      ok: true,
      value: { providerRevoked: false },
    });
    expect(asked.map((a) => [a.method, a.body])).toEqual([
      ["DELETE", { teamId: "T1" }],
      ["DELETE", { workspaceId: "w1" }],
    ]);
  });

  it("cuts the search text at 80 characters and sends the save's location", async () => {
    const { client, asked } = apiWorld((path) =>
      jsonAnswer(200, path.endsWith("/save") ? { noteUrl: "/app/note?id=n1" } : { pages: [] }),
    );
    await searchNotion(client, "w1", "q".repeat(100), null);
    expect(
      await saveImport(client, "notion", "p1", "w1", { workspaceId: "o1", folderId: null }),
    ).toEqual({
      ok: true,
      value: { noteUrl: "/app/note?id=n1" },
    });
    await saveImport(client, "slack", "p2", "T1", { workspaceId: "o1", folderId: "f1" });
    expect(asked.map((a) => a.body)).toEqual([
      { workspaceId: "w1", query: "q".repeat(80), cursor: null },
      { previewId: "p1", notionWorkspaceId: "w1", workspaceId: "o1", folderId: null },
      { previewId: "p2", teamId: "T1", workspaceId: "o1", folderId: "f1" },
    ]);
  });
});
