// The client's requests and answers in the service's wire form, over a recording fetch.

import { describe, expect, it } from "vitest";
import { kSessionKey } from "./session-store";
import { jsonAnswer, kTestSettings, sharedBrowser, testSession } from "./testing/windows";

function recorded(answer: (url: URL) => Response) {
  const requests: Array<{
    url: string;
    method: string;
    headers: Record<string, string>;
    body: unknown;
  }> = [];
  const fetchFn: typeof fetch = async (input, init) => {
    const url = new URL(String(input));
    requests.push({
      url: url.toString(),
      method: init?.method ?? "GET",
      headers: { ...(init?.headers as Record<string, string>) },
      body:
        typeof init?.body !== "string"
          ? (init?.body ?? null)
          : init.body.startsWith("{")
            ? JSON.parse(init.body)
            : Object.fromEntries(new URLSearchParams(init.body)),
    });
    return answer(url);
  };
  return { requests, fetchFn };
}

const session = { ...testSession("u1", "tok"), expires_at: 4_000_000_000 };

describe("the wire form", () => {
  it("reads a table with the key and the bearer, and says where a cut read goes on", async () => {
    const { requests, fetchFn } = recorded(() =>
      jsonAnswer(206, [{ id: "a" }, { id: "b" }], { "content-range": "40-41/*" }),
    );
    const browser = sharedBrowser();
    browser.storage.setItem(kSessionKey, JSON.stringify(session));
    const client = browser.openWindow({ fetch: fetchFn });
    const query = {
      filters: [{ column: "id", op: "gt" as const, value: "0" }],
      limit: 2,
      offset: 40,
    };
    const read = await client.table("documents").select(query);
    expect(read).toEqual({ ok: true, value: { rows: [{ id: "a" }, { id: "b" }], nextOffset: 42 } });
    expect(requests).toEqual([
      {
        url: `${kTestSettings.serviceUrl}/rest/v1/documents/select`,
        method: "POST",
        headers: {
          apikey: kTestSettings.publishableKey,
          authorization: "Bearer tok",
          "content-type": "application/json",
        },
        body: query,
      },
    ]);
  });

  it("rotates the token in a form request: the key in the query, the token in the body alone", async () => {
    const rotated = {
      ...testSession("u1", "tok-2"),
      refresh_token: "r-2",
      expires_at: 4_000_000_000,
    };
    const { requests, fetchFn } = recorded(() => jsonAnswer(200, rotated));
    const browser = sharedBrowser();
    browser.storage.setItem(kSessionKey, JSON.stringify({ ...session, refresh_token: "r-1" }));
    const client = browser.openWindow({ fetch: fetchFn });
    const answer = await client.auth.refresh();
    expect(answer.ok && answer.value?.refresh_token).toBe("r-2");
    expect(requests).toEqual([
      {
        url:
          `${kTestSettings.serviceUrl}/auth/v1/token?grant_type=refresh_token` +
          `&apikey=${kTestSettings.publishableKey}`,
        method: "POST",
        headers: { "content-type": "application/x-www-form-urlencoded" },
        body: { refresh_token: "r-1" },
      },
    ]);
  });

  it("answers a refusal as the service's error object, and a lost answer with status 0", async () => {
    const { fetchFn } = recorded(() =>
      jsonAnswer(404, {
        status: 404,
        code: "42883",
        message: "function does not exist",
        details: "x",
      }),
    );
    const client = sharedBrowser().openWindow({ fetch: fetchFn });
    expect(await client.rpc("nope", { p: 1 })).toEqual({
      ok: false,
      error: { status: 404, code: "42883", message: "function does not exist", details: "x" },
    });
    const offline = sharedBrowser().openWindow({
      fetch: async () => {
        throw new TypeError("Failed to fetch");
      },
    });
    expect(
      await offline.table("documents").delete([{ column: "id", op: "eq", value: "a" }]),
    ).toEqual({
      ok: false,
      error: { status: 0, code: "network_error", message: "Failed to fetch", details: null },
    });
  });

  it.each([
    [true, "http://website.test/api/account/delete"],
    [false, "https://notes.example/api/account/delete"],
  ])(
    "the web API inside the shell %s goes to %s, refusals read from {error}",
    async (nativeShell, where) => {
      const { requests, fetchFn } = recorded(() =>
        jsonAnswer(503, { error: "account_deletion_not_ready" }),
      );
      const browser = sharedBrowser();
      browser.storage.setItem(kSessionKey, JSON.stringify(session));
      const client = browser.openWindow({
        fetch: fetchFn,
        nativeShell,
        pageOrigin: nativeShell ? "orvane://localhost" : "https://notes.example",
      });
      const answer = await client.webApi("/api/account/delete", { body: {} });
      expect(answer).toMatchObject({
        ok: false,
        error: { status: 503, code: "account_deletion_not_ready" },
      });
      expect(requests[0]).toMatchObject({ url: where, method: "POST" });
      expect(requests[0]!.headers.authorization).toBe("Bearer tok");
      expect(await client.webApi("//evil.example/api")).toMatchObject({
        ok: false,
        error: { code: "bad_path" },
      });
      expect(requests).toHaveLength(1);
    },
  );
});
