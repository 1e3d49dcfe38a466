import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "./clock";
import { harness } from "./testing/harness";
import type { FakeAnswer } from "./testing/fake-bridge";
import { takeOpenedFileAtStart } from "./window-start";

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function start(
  answers: FakeAnswer[],
  opening: (path: string) => Promise<void> = async () => {},
  windowLabel = "main-2",
) {
  const h = harness({ windowLabel, answers: { take_opened_file: answers } });
  const opened: string[] = [];
  const outcome = takeOpenedFileAtStart({
    invoke: h.invoke,
    clock: systemClock,
    windowLabel,
    openOutsideFile: async (path) => {
      opened.push(path);
      await opening(path);
    },
  });
  return { h, opened, outcome, times: () => h.fake.control.calls.map((c) => c.at) };
}

describe("takeOpenedFileAtStart", () => {
  it("opens a path given on the first try and asks no more", async () => {
    const s = start([{ value: "/home/ada/notes/a.md" }]);
    await expect(s.outcome).resolves.toBe("opened");
    expect(s.opened).toEqual(["/home/ada/notes/a.md"]);
    expect(s.h.commands()).toEqual(["take_opened_file"]);
  });

  it("asks a second time 100 ms after a null answer and opens what it then gets", async () => {
    const s = start([{ value: null }, { value: "/v/b.md" }]);
    await vi.advanceTimersByTimeAsync(99);
    expect(s.h.commands()).toEqual(["take_opened_file"]);
    await vi.advanceTimersByTimeAsync(1);
    await expect(s.outcome).resolves.toBe("opened");
    expect(s.times()).toEqual([0, 100]);
    expect(s.opened).toEqual(["/v/b.md"]);
  });

  it("goes on with the normal start after two null answers, delayed only by the wait", async () => {
    const s = start([{ value: null }, { value: null }]);
    await vi.advanceTimersByTimeAsync(100);
    await expect(s.outcome).resolves.toBe("normal");
    expect(s.times()).toEqual([0, 100]);
    expect(vi.getTimerCount()).toBe(0);
    expect(s.opened).toEqual([]);
  });

  it("counts a slow first answer from when it arrives", async () => {
    const s = start([{ value: null, delayMs: 40 }, { value: null }]);
    await vi.advanceTimersByTimeAsync(139);
    expect(s.h.commands()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await expect(s.outcome).resolves.toBe("normal");
    expect(s.times()).toEqual([0, 140]);
  });

  it("treats an empty path as none", async () => {
    const s = start([{ value: "" }, { value: "/v/c.md" }]);
    await vi.advanceTimersByTimeAsync(100);
    await expect(s.outcome).resolves.toBe("opened");
    expect(s.opened).toEqual(["/v/c.md"]);
  });

  it("goes on normally when a call fails", async () => {
    const s = start([{ error: "capture state unavailable" }]);
    await expect(s.outcome).resolves.toBe("normal");
    expect(s.h.commands()).toEqual(["take_opened_file"]);
  });

  it("goes on normally when the opening fails, but not when it merely stops", async () => {
    const failed = start([{ value: "/v/a.md" }], async () => {
      throw new Error("Folder already connected");
    });
    await expect(failed.outcome).resolves.toBe("normal");
    const stopped = start([{ value: "/v/photo.png" }], async () => {});
    await expect(stopped.outcome).resolves.toBe("opened");
  });

  it("is not taken by the capture window's hidden shell", async () => {
    const s = start([{ value: "/v/a.md" }], async () => {}, "capture");
    await expect(s.outcome).resolves.toBe("normal");
    expect(s.h.commands()).toEqual([]);
  });
});
