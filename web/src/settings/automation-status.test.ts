import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "../native";
import { failWith, succeed, type ServiceResult } from "../service";
import { kAiPrefsEvent } from "./ai-prefs";
import {
  createAutomationStatusCache,
  kAutomationCacheMs,
  type AutomationStatus,
} from "./automation-status";
import { followAutomationStatus, type TriggerPage } from "./automation-triggers";

/** A read that answers after `latency` ms, counting how many run at once. */
function slowRead(latency: number, answer: () => ServiceResult<AutomationStatus>) {
  let running = 0;
  let most = 0;
  let count = 0;
  const read = async () => {
    count += 1;
    running += 1;
    most = Math.max(most, running);
    await new Promise((resolve) => setTimeout(resolve, latency));
    running -= 1;
    return answer();
  };
  return { read, most: () => most, count: () => count };
}

function page(visible = () => true) {
  const target = new EventTarget();
  const value: TriggerPage = {
    listen(event, handler) {
      target.addEventListener(event, handler);
      return () => target.removeEventListener(event, handler);
    },
    visible,
    clock: systemClock,
  };
  return { page: value, fire: (event: string) => target.dispatchEvent(new Event(event)) };
}

describe("automation status cache", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("keeps one request in flight through a minute of focus, storage and preference storms", async () => {
    const server = slowRead(300, () => succeed({ hasEnabledPolicy: true, pendingReviewCount: 2 }));
    const cache = createAutomationStatusCache({
      read: server.read,
      now: () => Date.now(),
      clock: systemClock,
    });
    const { page: p, fire } = page();
    const stop = followAutomationStatus(cache, "u1", p);
    const bursts = 6;
    for (let burst = 0; burst < bursts; burst += 1) {
      for (let i = 0; i < 40; i += 1) {
        fire(["focus", "storage", kAiPrefsEvent][i % 3]!);
        await vi.advanceTimersByTimeAsync(5);
      }
      await vi.advanceTimersByTimeAsync(9_000);
    }
    await vi.advanceTimersByTimeAsync(2_000);
    stop();
    expect(server.most()).toBe(1);
    // The first read, one per burst, and the visible window's minute.
    expect(server.count()).toBeGreaterThanOrEqual(bursts);
    expect(server.count()).toBeLessThanOrEqual(2 + bursts);
    expect(cache.current("u1")).toEqual({ hasEnabledPolicy: true, pendingReviewCount: 2 });
    cache.dispose();
  });

  it("answers from the kept status for a minute, then reads again", async () => {
    const server = slowRead(10, () => succeed({ hasEnabledPolicy: false, pendingReviewCount: 1 }));
    const cache = createAutomationStatusCache({
      read: server.read,
      now: () => Date.now(),
      clock: systemClock,
    });
    const first = cache.get("u1");
    const joined = cache.get("u1");
    await vi.advanceTimersByTimeAsync(10);
    expect(await first).toEqual(await joined);
    expect(server.count()).toBe(1);
    await vi.advanceTimersByTimeAsync(kAutomationCacheMs - 100);
    await cache.get("u1");
    expect(server.count()).toBe(1);
    await vi.advanceTimersByTimeAsync(200);
    const again = cache.get("u1");
    await vi.advanceTimersByTimeAsync(10);
    await again;
    expect(server.count()).toBe(2);
  });

  it("keeps status per user and reads another user's after the running one", async () => {
    const server = slowRead(50, () => succeed({ hasEnabledPolicy: false, pendingReviewCount: 0 }));
    const cache = createAutomationStatusCache({
      read: server.read,
      now: () => Date.now(),
      clock: systemClock,
    });
    const a = cache.get("u1");
    const b = cache.get("u2");
    await vi.advanceTimersByTimeAsync(200);
    await Promise.all([a, b]);
    expect(server.count()).toBe(2);
    expect(server.most()).toBe(1);
    expect(cache.current("u2")).not.toBeNull();
  });

  it("reads only while the window is seen on the minute", async () => {
    const server = slowRead(5, () => succeed({ hasEnabledPolicy: false, pendingReviewCount: 0 }));
    const cache = createAutomationStatusCache({
      read: server.read,
      now: () => Date.now(),
      clock: systemClock,
    });
    let seen = false;
    const stop = followAutomationStatus(cache, "u1", page(() => seen).page);
    await vi.advanceTimersByTimeAsync(kAutomationCacheMs * 3);
    expect(server.count()).toBe(1);
    seen = true;
    await vi.advanceTimersByTimeAsync(kAutomationCacheMs + 300);
    expect(server.count()).toBe(2);
    stop();
  });

  it("keeps the last known status when a read fails", async () => {
    let fail = false;
    const server = slowRead(5, () =>
      fail
        ? failWith(500, "x", "boom")
        : succeed({ hasEnabledPolicy: true, pendingReviewCount: 0 }),
    );
    const cache = createAutomationStatusCache({
      read: server.read,
      now: () => Date.now(),
      clock: systemClock,
    });
    const first = cache.get("u1");
    await vi.advanceTimersByTimeAsync(5);
    await first;
    fail = true;
    cache.trigger("u1");
    await vi.advanceTimersByTimeAsync(300);
    expect(server.count()).toBe(2);
    expect(cache.current("u1")?.hasEnabledPolicy).toBe(true);
  });
});
