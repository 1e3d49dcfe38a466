import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "./clock";
import { createEmitToAll, createListenNative } from "./events";
import { createInvokeNative, createInvokePlugin } from "./invoke";
import { createOpenRequestCoordinator, openFileRequest } from "./open-requests";
import type { Platform } from "./platform";
import { buildFakeWindows, type FakeBridge } from "./testing/fake-bridge";
import { fakeHost } from "./testing/fake-host";
import { harness } from "./testing/harness";

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("openFileRequest", () => {
  const answers = { focus_window_now: { value: null }, open_in_new_window: { value: null } };

  it.each([
    ["a path under a root", "/home/ada/notes/sub/a.md", "/home/ada/notes", "sub/a.md"],
    ["a Windows path against a root in / form", "C:\\notes\\a.md", "C:/notes", "a.md"],
    [
      "a macOS temporary path with /private",
      "/private/var/folders/x/a.md",
      "/var/folders/x",
      "a.md",
    ],
    [
      "a macOS temporary root with /private",
      "/var/folders/x/a.md",
      "/private/var/folders/x",
      "a.md",
    ],
  ])(
    "opens %s in a new tab here and raises the window",
    async (_name, path, rootPath, relative) => {
      const h = harness({ answers });
      const host = fakeHost({
        rootList: [
          { id: "other", path: "/elsewhere" },
          { id: "r1", path: rootPath },
        ],
      });
      await openFileRequest(path, { platform: () => "desktop", host, invoke: h.invoke });
      expect(host.actions).toEqual([`openNoteInNewTab r1 ${relative}`, "closeSidebar"]);
      expect(h.commands()).toEqual(["focus_window_now"]);
    },
  );

  it("ignores a failure to raise the window", async () => {
    const h = harness({ answers: { focus_window_now: { error: "window gone" } } });
    const host = fakeHost({ rootList: [{ id: "r1", path: "/v" }] });
    await expect(
      openFileRequest("/v/a.md", { platform: () => "desktop", host, invoke: h.invoke }),
    ).resolves.toBeUndefined();
  });

  it.each([
    ["outside every root", "/home/ada/other/a.md"],
    ["beside a root that is only a text prefix", "/home/ada/notes2/a.md"],
    ["with a backslash that a Linux name may hold", "/home/ada/other/a\\b.md"],
  ])("hands a path %s to a new window exactly as received", async (_name, path) => {
    const h = harness({ answers });
    const host = fakeHost({ rootList: [{ id: "r1", path: "/home/ada/notes" }] });
    await openFileRequest(path, { platform: () => "desktop", host, invoke: h.invoke });
    expect(h.fake.control.calls.map((c) => [c.command, c.args])).toEqual([
      ["open_in_new_window", { path }],
    ]);
    expect(host.actions).toEqual([]);
  });

  it("does nothing on a phone", async () => {
    const h = harness({ answers });
    const host = fakeHost({ rootList: [{ id: "r1", path: "/v" }] });
    await openFileRequest("/v/a.md", { platform: () => "mobile", host, invoke: h.invoke });
    expect([...h.commands(), ...host.actions]).toEqual([]);
  });
});

/** Windows that share an event bus, each with its own coordinator, as their shells would run. */
function windows(setups: { label: string; folder: string | null }[]) {
  const fakes = buildFakeWindows(
    setups.map((s) => ({ windowLabel: s.label, answers: { open_in_new_window: { value: null } } })),
  );
  return setups.map((setup, i) => {
    const fake = fakes[i] as FakeBridge;
    const host = fakeHost({
      folder: setup.folder,
      rootList: setup.folder ? [{ id: `${setup.label}-root`, path: setup.folder }] : [],
    });
    const getBridge = () => fake.bridge;
    const invoke = createInvokeNative(getBridge);
    const listen = createListenNative(getBridge);
    const platform = (): Platform => "desktop";
    const coordinator = createOpenRequestCoordinator({
      windowLabel: setup.label,
      host,
      clock: systemClock,
      emit: createEmitToAll(createInvokePlugin(getBridge)),
      openFileRequest: (path) => openFileRequest(path, { platform, host, invoke }),
    });
    void listen("orvane4:open-file", (e) => coordinator.onOpenFile(e.payload));
    void listen("orvane4:open-claimed", (e) => coordinator.onOpenClaimed(e.payload));
    const sent = () =>
      fake.control.calls.filter((c) => c.command !== "listen").map((c) => [c.command, c.args]);
    return { fake, host, coordinator, sent };
  });
}

function openFileEverywhere(all: { fake: FakeBridge }[], path: string) {
  for (const w of all) w.fake.control.emit("orvane4:open-file", path);
}

describe("claims among windows", () => {
  it("a window whose folder holds the path claims it, and main does not open it too", async () => {
    const [main, second] = windows([
      { label: "main", folder: "/home/ada/work" },
      { label: "main-1", folder: "/home/ada/notes" },
    ]) as [ReturnType<typeof windows>[0], ReturnType<typeof windows>[0]];
    openFileEverywhere([main, second], "/home/ada/notes/a.md");
    await vi.advanceTimersByTimeAsync(0);
    expect(second.sent()).toEqual([
      ["plugin:event|emit", { event: "orvane4:open-claimed", payload: "/home/ada/notes/a.md" }],
      ["focus_window_now", {}],
    ]);
    expect(second.host.actions).toEqual(["openNoteInNewTab main-1-root a.md", "closeSidebar"]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(main.sent()).toEqual([]);
    expect(main.host.actions).toEqual([]);
  });

  it("a claim that arrives while main waits still holds it back", async () => {
    const [main, second] = windows([
      { label: "main", folder: null },
      { label: "main-1", folder: "/v" },
    ]) as [ReturnType<typeof windows>[0], ReturnType<typeof windows>[0]];
    main.fake.control.emit("orvane4:open-file", "/v/a.md");
    await vi.advanceTimersByTimeAsync(150);
    second.fake.control.emit("orvane4:open-file", "/v/a.md");
    await vi.advanceTimersByTimeAsync(1000);
    expect(main.sent()).toEqual([]);
    expect(second.host.actions).toContain("openNoteInNewTab main-1-root a.md");
  });

  it("main opens a path under no window's folder after 200 ms, the others do nothing", async () => {
    const all = windows([
      { label: "main", folder: "/home/ada/work" },
      { label: "main-1", folder: "/home/ada/notes" },
      { label: "main-2", folder: null },
    ]);
    openFileEverywhere(all, "/tmp/outside.md");
    await vi.advanceTimersByTimeAsync(199);
    expect(all.flatMap((w) => w.sent())).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    const [main, ...others] = all;
    expect(main?.sent()).toEqual([["open_in_new_window", { path: "/tmp/outside.md" }]]);
    expect(others.flatMap((w) => w.sent())).toEqual([]);
  });

  it("a claim lasts 1500 ms", async () => {
    const [main] = windows([{ label: "main", folder: null }]);
    main!.fake.control.emit("orvane4:open-claimed", "/v/a.md");
    await vi.advanceTimersByTimeAsync(1200);
    main!.fake.control.emit("orvane4:open-file", "/v/a.md");
    await vi.advanceTimersByTimeAsync(200); // claimed at 1400
    expect(main!.sent()).toEqual([]);
    await vi.advanceTimersByTimeAsync(100); // 1500: the claim is gone
    main!.fake.control.emit("orvane4:open-file", "/v/a.md");
    await vi.advanceTimersByTimeAsync(200);
    expect(main!.sent()).toEqual([["open_in_new_window", { path: "/v/a.md" }]]);
  });

  it("a repeated claim holds from its own arrival", async () => {
    const [main] = windows([{ label: "main", folder: null }]);
    main!.fake.control.emit("orvane4:open-claimed", "/v/a.md");
    await vi.advanceTimersByTimeAsync(1000);
    main!.fake.control.emit("orvane4:open-claimed", "/v/a.md");
    await vi.advanceTimersByTimeAsync(600); // the first claim expired, the second holds
    main!.fake.control.emit("orvane4:open-file", "/v/a.md");
    await vi.advanceTimersByTimeAsync(200);
    expect(main!.sent()).toEqual([]);
  });

  it("does not open after the shell is gone", async () => {
    const [main] = windows([{ label: "main", folder: null }]);
    main!.fake.control.emit("orvane4:open-file", "/v/a.md");
    main!.coordinator.dispose();
    await vi.advanceTimersByTimeAsync(500);
    expect(main!.sent()).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });
});
