import fc from "fast-check";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { serialCycle } from "./serial-cycle";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe("serialCycle", () => {
  it("under random timings runs one cycle at a time and answers each caller from the cycle it asked for", async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.array(fc.integer({ min: 0, max: 50 }), { minLength: 1, maxLength: 25 }),
        fc.array(fc.integer({ min: 0, max: 30 }), { minLength: 1, maxLength: 25 }),
        async (requestTimes, durations) => {
          let running = 0;
          let overlapped = false;
          let started = 0;
          // The cycle that is running at each moment, -1 when idle.
          let current = -1;
          const engine = serialCycle(async () => {
            const mine = started++;
            running += 1;
            if (running > 1) overlapped = true;
            current = mine;
            await new Promise((resolve) => setTimeout(resolve, durations[mine % durations.length]));
            running -= 1;
            current = -1;
            return mine;
          });
          const expected: number[] = [];
          const answers: Promise<number>[] = [];
          for (const at of requestTimes) {
            setTimeout(() => {
              // A request while cycle n runs is answered by cycle n + 1; when idle, by the one
              // it starts now: the next to be numbered.
              expected.push(current >= 0 ? current + 1 : started);
              answers.push(engine.request());
            }, at);
          }
          await vi.runAllTimersAsync();
          const got = await Promise.all(answers);
          expect(overlapped).toBe(false);
          expect(got).toEqual(expected);
          // Exactly one more cycle per cycle that had requests: never more cycles than that.
          const cyclesAsked = new Set(expected).size;
          expect(started).toBe(cyclesAsked);
          expect(engine.busy()).toBe(false);
        },
      ),
      { numRuns: 150 },
    );
  });

  it("a failed cycle answers its own callers with the failure and the engine goes on", async () => {
    let n = 0;
    const engine = serialCycle(async () => {
      n += 1;
      await new Promise((resolve) => setTimeout(resolve, 10));
      if (n === 1) throw new Error("network down");
      return n;
    });
    const first = engine.request();
    const second = engine.request();
    const third = engine.request();
    const firstSettled = first.then(
      () => "resolved",
      (error: Error) => error.message,
    );
    await vi.runAllTimersAsync();
    expect(await firstSettled).toBe("network down");
    expect(await second).toBe(2);
    expect(await third).toBe(2);
    expect(n).toBe(2);
  });
});
