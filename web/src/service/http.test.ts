// The form request: what the browser needs no preflight for, so the token refresh costs one
// round trip from the page's own scheme to the service's origin instead of two.

import { describe, expect, it } from "vitest";
import { createServiceHttp, kFormContentType, type ServiceRequest } from "./http";
import { jsonAnswer, kTestSettings } from "./testing/windows";

interface Sent {
  url: URL;
  init: RequestInit;
}

function recordingHttp() {
  const sent: Sent[] = [];
  const http = createServiceHttp(kTestSettings, async (input, init) => {
    sent.push({ url: new URL(String(input)), init: init ?? {} });
    return jsonAnswer(200, { ok: true });
  });
  return { http, sent };
}

// The Fetch standard's test for a request sent without a preflight: a simple method, and only
// safelisted headers, a content type among them only with one of its three values.
const kSafelistedHeaders = new Set([
  "accept",
  "accept-language",
  "content-language",
  "content-type",
]);
const kSimpleContentTypes = new Set([
  "application/x-www-form-urlencoded",
  "multipart/form-data",
  "text/plain",
]);
function needsNoPreflight(init: RequestInit): boolean {
  if (!["GET", "HEAD", "POST"].includes(init.method ?? "GET")) return false;
  return Object.entries((init.headers ?? {}) as Record<string, string>).every(([name, value]) => {
    const key = name.toLowerCase();
    if (!kSafelistedHeaders.has(key)) return false;
    return key !== "content-type" || kSimpleContentTypes.has(value.split(";")[0]!.trim());
  });
}

describe("a form request", () => {
  const token = "r+/=& ünï";

  it("sends the fields form-encoded and the key in the query, with no header of its own", async () => {
    const { http, sent } = recordingHttp();
    const answer = await http.send({
      method: "POST",
      path: "/auth/v1/token?grant_type=refresh_token",
      form: { refresh_token: token },
    });
    expect(answer.ok).toBe(true);
    expect(sent).toHaveLength(1);
    const { url, init } = sent[0]!;
    expect(url.origin + url.pathname).toBe(`${kTestSettings.serviceUrl}/auth/v1/token`);
    expect(Object.fromEntries(url.searchParams)).toEqual({
      grant_type: "refresh_token",
      apikey: kTestSettings.publishableKey,
    });
    expect(init.headers).toEqual({ "content-type": kFormContentType });
    expect(Object.fromEntries(new URLSearchParams(String(init.body)))).toEqual({
      refresh_token: token,
    });
    expect(init).toMatchObject({ method: "POST", cache: "no-store", credentials: "omit" });
    expect(needsNoPreflight(init)).toBe(true);
    // The secret is in the body only.
    expect(url.toString()).not.toContain(encodeURIComponent(token));
    expect(decodeURIComponent(url.toString())).not.toContain(token);
  });

  it.each<[string, ServiceRequest, boolean]>([
    ["a form request", { method: "POST", path: "/auth/v1/token", form: { a: "1" } }, true],
    ["a JSON body", { method: "POST", path: "/auth/v1/token", body: { a: "1" } }, false],
    ["a bare read, which still carries the key header", { method: "GET", path: "/x" }, false],
    ["a signed-in read", { method: "GET", path: "/auth/v1/user", accessToken: "t" }, false],
  ])("%s: sent without a preflight %s", async (_, request, simple) => {
    const { http, sent } = recordingHttp();
    await http.send(request);
    expect(needsNoPreflight(sent[0]!.init)).toBe(simple);
  });

  it("adds the key as the query when the path has none", async () => {
    const { http, sent } = recordingHttp();
    await http.send({ method: "POST", path: "/auth/v1/token", form: {} });
    expect(sent[0]!.url.search).toBe(`?apikey=${encodeURIComponent(kTestSettings.publishableKey)}`);
    expect(sent[0]!.init.body).toBe("");
  });

  it("carries no access token: the type refuses one, and one slipped in goes nowhere", async () => {
    // @ts-expect-error a form request goes without a token, which would need a header
    const request: ServiceRequest = { method: "POST", path: "/p", form: {}, accessToken: "tok-9" };
    const { http, sent } = recordingHttp();
    await http.send(request);
    expect(sent[0]!.init.headers).toEqual({ "content-type": kFormContentType });
    expect(sent[0]!.url.toString()).not.toContain("tok-9");
    expect(sent[0]!.init.body).toBe("");
  });
});
