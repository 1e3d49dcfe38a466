import { describe, expect, it } from "vitest";
import type { Clock } from "../native";
import { kRefreshAheadMs, kRefreshLockName, kRotatedSessionWaitMs } from "./auth";
import { kSessionKey } from "./session-store";
import { fakeAuthService } from "./testing/fake-auth-service";
import { jsonAnswer, sharedBrowser } from "./testing/windows";

const kNow = 1_765_843_200_000;
const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A clock whose timers are kept for the test to look at and fire. */
function heldClock() {
  const timers: Array<{ ms: number; action: () => void }> = [];
  const clock: Clock = {
    sleep: () => new Promise(() => undefined),
    after: (ms, action) => {
      const timer = { ms, action };
      timers.push(timer);
      return () => void timers.splice(timers.indexOf(timer), 1);
    },
  };
  return { timers, clock };
}

function seeded(seconds: number) {
  const service = fakeAuthService();
  const browser = sharedBrowser();
  browser.storage.setItem(kSessionKey, JSON.stringify(service.sessionFor("ada", seconds, kNow)));
  const open = () => browser.openWindow({ fetch: service.fetch, now: () => kNow });
  return { service, browser, open };
}

describe("the shared session", () => {
  it.each([
    [
      "both find it about to expire",
      (w: ReturnType<ReturnType<typeof seeded>["open"]>) => w.auth.session(),
    ],
    [
      "both ask for a refresh",
      (w: ReturnType<ReturnType<typeof seeded>["open"]>) => w.auth.refresh(),
    ],
  ])("two windows refreshing at once rotate once (%s)", async (_, ask) => {
    // 30 s left: inside the refresh margin, so each window's next use refreshes.
    const { service, browser, open } = seeded(30);
    const first = open();
    const second = open();
    const events: string[] = [];
    second.auth.onChange((event) => events.push(event));
    service.hold();
    const answers = Promise.all([ask(first), ask(second)]);
    // Let both reach the lock before the service answers.
    await new Promise((resolve) => setTimeout(resolve, 0));
    service.release();
    const [a, b] = await answers;
    expect(service.refreshes).toBe(1);
    expect(a.ok && b.ok).toBe(true);
    const tokenA = a.ok ? a.value?.access_token : null;
    const tokenB = b.ok ? b.value?.access_token : null;
    expect(tokenA).toBe(tokenB);
    expect(tokenA).not.toBe("access-1");
    expect(JSON.parse(browser.storage.getItem(kSessionKey)!).access_token).toBe(tokenA);
    expect(browser.locks.requests.every((name) => name === kRefreshLockName)).toBe(true);
    // The second window heard of the new token once, whichever window rotated.
    expect(events).toEqual(["TOKEN_REFRESHED"]);
  });

  it("four windows rotate once when the new session reaches the others after the lock does", async () => {
    const service = fakeAuthService();
    const browser = sharedBrowser({ lagging: true });
    browser.storage.setItem(kSessionKey, JSON.stringify(service.sessionFor("ada", 30, kNow)));
    const windows = Array.from({ length: 4 }, () =>
      browser.openWindow({ fetch: service.fetch, now: () => kNow }),
    );
    service.hold();
    const answers = Promise.all(windows.map((w) => w.auth.session()));
    await tick();
    service.release();
    // The rotating window has written its session and let the lock go; the others hold the lock
    // in turn before the write reaches them.
    await tick();
    browser.deliver();
    const tokens = (await answers).map((a) => (a.ok ? a.value?.refresh_token : a.error.code));
    expect(service.refreshes).toBe(1);
    expect(new Set(tokens)).toEqual(new Set(["refresh-2"]));
    expect(JSON.parse(browser.storage.getItem(kSessionKey)!).refresh_token).toBe("refresh-2");
  });

  it("a waiting window goes on with the new session as its storage shows it, before the lock reaches it", async () => {
    const service = fakeAuthService();
    const browser = sharedBrowser({ slowHandOver: true });
    browser.storage.setItem(kSessionKey, JSON.stringify(service.sessionFor("ada", 30, kNow)));
    const [first, second] = [0, 1].map(() =>
      browser.openWindow({ fetch: service.fetch, now: () => kNow }),
    );
    const heard: string[] = [];
    second!.auth.onChange((event) => heard.push(event));
    service.hold();
    const answers = Promise.all([first!.auth.session(), second!.auth.session()]);
    await tick();
    service.release();
    // The lock is not handed on yet: the second window answers from the storage event alone.
    const [a, b] = await answers;
    expect(a.ok && a.value?.refresh_token).toBe("refresh-2");
    expect(b.ok && b.value?.refresh_token).toBe("refresh-2");
    expect(heard).toEqual(["TOKEN_REFRESHED"]);
    // Its turn with the lock, when it comes, sends nothing.
    browser.locks.handOn();
    await tick();
    await tick();
    expect(service.refreshes).toBe(1);
    expect(service.seen.filter((r) => r.includes("grant_type=refresh_token"))).toHaveLength(1);
    expect(heard).toEqual(["TOKEN_REFRESHED"]);
  });

  it("a refresh answers once its work is done, before the lock is taken back", async () => {
    const service = fakeAuthService();
    const browser = sharedBrowser({ slowRelease: true });
    browser.storage.setItem(kSessionKey, JSON.stringify(service.sessionFor("ada", 30, kNow)));
    const page = browser.openWindow({ fetch: service.fetch, now: () => kNow });
    const answer = await page.auth.session();
    expect(answer.ok && answer.value?.refresh_token).toBe("refresh-2");
    browser.locks.handOn();
    expect(service.refreshes).toBe(1);
  });

  it("a window that waited rotates the token itself once the holder's session does not come", async () => {
    const service = fakeAuthService();
    const browser = sharedBrowser({ lagging: true });
    browser.storage.setItem(kSessionKey, JSON.stringify(service.sessionFor("ada", 30, kNow)));
    const { timers, clock } = heldClock();
    // The first refresh never reaches the service: that window fails and writes nothing.
    let refused = false;
    const flaky: typeof fetch = (input, init) => {
      if (!refused && String(input).includes("grant_type=refresh_token")) {
        refused = true;
        return Promise.resolve(jsonAnswer(503, { code: "unavailable", message: "down" }));
      }
      return service.fetch(input, init);
    };
    const [first, second] = [0, 1].map(() =>
      browser.openWindow({ fetch: flaky, clock, now: () => kNow }),
    );
    const answers = Promise.all([first!.auth.session(), second!.auth.session()]);
    await tick();
    expect(timers.map((t) => t.ms)).toEqual([kRotatedSessionWaitMs]);
    timers[0]!.action();
    const [a, b] = await answers;
    expect(a.ok).toBe(false);
    expect(b.ok && b.value?.refresh_token).toBe("refresh-2");
    expect(service.refreshes).toBe(1);
  });

  it("a session with time left is used as stored, without a request", async () => {
    const { service, open } = seeded(kRefreshAheadMs / 1000 + 5);
    const answer = await open().auth.session();
    expect(answer.ok && answer.value?.access_token).toBe("access-1");
    expect(service.seen).toEqual([]);
  });

  it("signing out in one window signs the other out through the storage event", async () => {
    const { browser, open } = seeded(3600);
    const first = open();
    const second = open();
    const heard: Array<[string, unknown]> = [];
    second.auth.onChange((event, session) => heard.push([event, session]));
    const done = await first.auth.signOut();
    expect(done.ok).toBe(true);
    expect(browser.storage.getItem(kSessionKey)).toBeNull();
    expect(heard).toEqual([["SIGNED_OUT", null]]);
    expect(second.auth.storedSession()).toBeNull();
  });

  it("a refresh token the service will not take again ends the session in every window", async () => {
    const { service, browser, open } = seeded(30);
    const first = open();
    const second = open();
    const heard: string[] = [];
    second.auth.onChange((event) => heard.push(event));
    // Another device used the token already: the service answers refresh_token_already_used.
    await service.fetch("http://service.test/auth/v1/token?grant_type=refresh_token", {
      method: "POST",
      body: JSON.stringify({ refresh_token: "refresh-1" }),
    });
    const answer = await first.auth.session();
    expect(answer.ok).toBe(false);
    expect(!answer.ok && answer.error.code).toBe("refresh_token_already_used");
    expect(browser.storage.getItem(kSessionKey)).toBeNull();
    expect(heard).toEqual(["SIGNED_OUT"]);
  });

  it("refreshes ahead of expiry on a timer", async () => {
    let now = kNow;
    const service = fakeAuthService(() => now);
    const browser = sharedBrowser();
    browser.storage.setItem(kSessionKey, JSON.stringify(service.sessionFor("ada", 600)));
    const { timers, clock } = heldClock();
    const page = browser.openWindow({
      fetch: service.fetch,
      clock,
      now: () => now,
      autoRefresh: true,
    });
    expect(timers.map((t) => t.ms)).toEqual([600_000 - kRefreshAheadMs]);
    const refreshed = new Promise((resolve) => page.auth.onChange(resolve));
    now += 600_000 - kRefreshAheadMs;
    timers[0]!.action();
    expect(await refreshed).toBe("TOKEN_REFRESHED");
    expect(service.refreshes).toBe(1);
    // The new session's timer replaces the old one.
    expect(timers.map((t) => t.ms)).toEqual([3_600_000 - kRefreshAheadMs]);
    page.stop();
    expect(timers).toEqual([]);
  });
});
