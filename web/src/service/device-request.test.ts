import { describe, expect, it } from "vitest";
import type { Clock } from "../native";
import {
  deviceRequest,
  kDeviceRefusedText,
  kDeviceRequestTimeoutMs,
  kDeviceSignInText,
} from "./device-request";
import { succeed } from "./errors";
import type { ServiceSession } from "./session-store";
import { jsonAnswer, testApiUrls } from "./testing/windows";

const session = (userId: string): ServiceSession => ({
  access_token: `token-of-${userId}`,
  token_type: "bearer",
  expires_in: 3600,
  expires_at: 2_000_000_000,
  refresh_token: "r",
  user: { id: userId, email: null, user_metadata: {} },
});

function manualClock() {
  const timers: Array<{ ms: number; action: () => void }> = [];
  const clock: Clock = {
    sleep: () => new Promise(() => undefined),
    after(ms, action) {
      const timer = { ms, action };
      timers.push(timer);
      return () => void timers.splice(timers.indexOf(timer), 1);
    },
  };
  return { clock, timers };
}

const resolveUrl = testApiUrls(true, null, "http://website.test");

describe("deviceRequest", () => {
  it("posts JSON with the bearer to the website's path and answers the JSON", async () => {
    const { clock, timers } = manualClock();
    const seen: Array<[string, RequestInit | undefined]> = [];
    const answer = await deviceRequest(
      {
        resolveUrl,
        clock,
        session: async () => succeed(session("ada")),
        fetch: async (input, init) => {
          seen.push([String(input), init]);
          return jsonAnswer(200, { deviceToken: "d1" });
        },
      },
      "/api/gtm/bootstrap",
      { deviceToken: null },
    );
    expect(answer).toEqual({ ok: true, value: { deviceToken: "d1" } });
    const [url, init] = seen[0]!;
    expect(url).toBe("http://website.test/api/gtm/bootstrap");
    expect(init?.method).toBe("POST");
    expect(init?.credentials).toBe("same-origin");
    expect(init?.headers).toEqual({
      Authorization: "Bearer token-of-ada",
      "Content-Type": "application/json",
    });
    expect(init?.body).toBe('{"deviceToken":null}');
    expect(timers).toEqual([]); // the abort timer is gone once answered
  });

  it.each([
    ["no session", null, "ada", 200, 401, kDeviceSignInText],
    ["the user changed meanwhile", "ada", "bob", 200, 401, kDeviceSignInText],
    ["a 401 answer", "ada", "ada", 401, 401, kDeviceSignInText],
    ["a 500 answer", "ada", "ada", 500, 500, kDeviceRefusedText],
    ["a 403 answer", "ada", "ada", 403, 403, kDeviceRefusedText],
  ])("%s fails with its status and text", async (_, before, after, status, failStatus, text) => {
    const { clock } = manualClock();
    let asks = 0;
    const answer = await deviceRequest(
      {
        resolveUrl,
        clock,
        session: async () => {
          asks += 1;
          const user = asks === 1 ? before : after;
          return succeed(user ? session(user) : null);
        },
        fetch: async () => jsonAnswer(status, { error: "x" }),
      },
      "/api/x",
      {},
    );
    expect(answer).toMatchObject({ ok: false, error: { status: failStatus, message: text } });
  });

  it("is aborted after 5 seconds", async () => {
    const { clock, timers } = manualClock();
    const pending = deviceRequest(
      {
        resolveUrl,
        clock,
        session: async () => succeed(session("ada")),
        fetch: (_, init) =>
          new Promise((_, reject) =>
            init?.signal?.addEventListener("abort", () =>
              reject(new DOMException("The operation was aborted.", "AbortError")),
            ),
          ),
      },
      "/api/x",
      {},
    );
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(timers.map((t) => t.ms)).toEqual([kDeviceRequestTimeoutMs]);
    timers[0]!.action();
    expect(await pending).toMatchObject({ ok: false, error: { status: 0, code: "network_error" } });
  });
});
