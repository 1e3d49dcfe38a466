import { describe, expect, it } from "vitest";
import { kCapturedNoteMissingText, mountCaptureTake } from "./capture-take";
import type { FakeAnswer } from "./testing/fake-bridge";
import { fakeHost } from "./testing/fake-host";
import { harness } from "./testing/harness";

const settle = async () => {
  for (let i = 0; i < 30; i++) await Promise.resolve();
};

function setup(takes: FakeAnswer[], listLoaded = false) {
  const h = harness({ windowLabel: "main", answers: { take_capture_note: takes } });
  const host = fakeHost({ listLoaded, folder: "/notes" });
  const changed = () => host.listListeners.forEach((listener) => listener());
  const take = mountCaptureTake({ invoke: h.invoke, listen: h.listen, host, log: () => {} });
  const takes_ = () => h.commands().filter((command) => command === "take_capture_note").length;
  return { h, host, changed, take, takes: takes_ };
}

describe("the main window's capture take", () => {
  it("opens a note handed over before the list loaded once it loads, and not before", async () => {
    const t = setup([{ value: "fr:r1/Idea.md" }, { value: null }]);
    await settle();
    expect(t.takes()).toBe(0);
    expect(t.h.fake.control.listenerCount("orvane4:capture-note-ready")).toBe(0);
    t.host.listLoaded = true;
    t.changed();
    await settle();
    expect(t.host.actions).toEqual(["openCapturedNote fr:r1/Idea.md"]);
    expect(t.h.fake.control.listenerCount("orvane4:capture-note-ready")).toBe(1);
    // A list change in the same folder makes no new take.
    t.changed();
    await settle();
    expect(t.takes()).toBe(1);
  });

  it("takes on each ready event and again when the current folder changes", async () => {
    const t = setup(
      [{ value: null }, { value: "fr:r1/A.md" }, { value: null }, { value: "fr:r2/B.md" }],
      true,
    );
    await settle();
    t.h.fake.control.emit("orvane4:capture-note-ready", null);
    await settle();
    t.host.folder = "/work";
    t.changed();
    await settle();
    await settle();
    expect(t.takes()).toBe(3);
    t.h.fake.control.emit("orvane4:capture-note-ready", null);
    await settle();
    expect(t.host.actions).toEqual(["openCapturedNote fr:r1/A.md", "openCapturedNote fr:r2/B.md"]);
    // One subscription at a time.
    expect(t.h.fake.control.listenerCount("orvane4:capture-note-ready")).toBe(1);
  });

  it("says when the captured note cannot be found, and ignores a failing take", async () => {
    const t = setup([{ value: "fr:r1/Gone.md" }, { error: "main window required" }], true);
    t.host.missingNotes.add("fr:r1/Gone.md");
    await settle();
    expect(t.host.actions).toEqual([
      "openCapturedNote fr:r1/Gone.md",
      `status ${kCapturedNoteMissingText}`,
    ]);
    t.h.fake.control.emit("orvane4:capture-note-ready", null);
    await settle();
    expect(t.host.actions).toHaveLength(2);
    t.take.dispose();
    expect(t.h.fake.control.listenerCount("orvane4:capture-note-ready")).toBe(0);
  });
});
