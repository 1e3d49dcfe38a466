// A stand-in for the service's sign-in routes with the same rotation rule: each refresh token
// works once. It counts the refreshes it answered and can hold answers back until released, so
// a test can keep several windows' requests in flight at once.

import { jsonAnswer } from "./windows";

export interface FakeAuthService {
  fetch: typeof fetch;
  refreshes: number;
  /** The session a password sign-in answers next time, valid for `seconds`. */
  sessionFor(userId: string, seconds: number, now?: number): Record<string, unknown>;
  /** Holds refresh answers until `release()`. */
  hold(): void;
  release(): void;
  /** Requests seen, as "METHOD path". */
  seen: string[];
}

/** `now` is the service's clock, in milliseconds. */
export function fakeAuthService(now: () => number = () => Date.now()): FakeAuthService {
  let counter = 0;
  let held: Array<() => void> | null = null;
  const liveRefresh = new Map<string, string>(); // refresh token -> user id
  const fake: FakeAuthService = {
    refreshes: 0,
    seen: [],
    sessionFor(userId, seconds, at = now()) {
      const n = ++counter;
      const refresh = `refresh-${n}`;
      liveRefresh.set(refresh, userId);
      return {
        access_token: `access-${n}`,
        token_type: "bearer",
        expires_in: seconds,
        expires_at: Math.floor(at / 1000) + seconds,
        refresh_token: refresh,
        user: { id: userId, email: `${userId}@example.test`, user_metadata: {} },
      };
    },
    hold() {
      held = [];
    },
    release() {
      const waiting = held ?? [];
      held = null;
      for (const go of waiting) go();
    },
    fetch: async (input, init) => {
      const url = new URL(String(input));
      fake.seen.push(`${init?.method ?? "GET"} ${url.pathname}${url.search}`);
      if (
        url.pathname === "/auth/v1/token" &&
        url.searchParams.get("grant_type") === "refresh_token"
      ) {
        if (held) await new Promise<void>((resolve) => held!.push(resolve));
        // The page sends the refresh form-encoded; the service takes JSON too.
        const body = String(init?.body);
        const refresh_token = body.startsWith("{")
          ? (JSON.parse(body) as { refresh_token: string }).refresh_token
          : new URLSearchParams(body).get("refresh_token");
        const userId = refresh_token ? liveRefresh.get(refresh_token) : undefined;
        if (!userId)
          return jsonAnswer(400, {
            status: 400,
            code: "refresh_token_already_used",
            message: "Invalid Refresh Token: Already Used",
            details: null,
          });
        liveRefresh.delete(refresh_token!);
        fake.refreshes += 1;
        return jsonAnswer(200, fake.sessionFor(userId, 3600));
      }
      if (url.pathname === "/auth/v1/logout") return new Response(null, { status: 204 });
      return jsonAnswer(404, {
        status: 404,
        code: "not_found",
        message: "No such route",
        details: null,
      });
    },
  };
  return fake;
}
