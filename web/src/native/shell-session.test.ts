import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "./clock";
import type { Platform } from "./platform";
import { mountShellSession } from "./shell-session";
import type { FakeAnswer } from "./testing/fake-bridge";
import { fakeHost } from "./testing/fake-host";
import { harness } from "./testing/harness";

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

const kShellEvents = [
  "orvane4:menu",
  "orvane4:open-file",
  "orvane4:open-claimed",
  "orvane4:capture-note-ready",
];

function mount(
  windowLabel: string,
  answers: Record<string, FakeAnswer | FakeAnswer[]> = {},
  platform: Platform = "desktop",
) {
  const h = harness({
    windowLabel,
    platform,
    answers: { take_opened_file: { value: null }, ...answers },
  });
  const host = fakeHost();
  const session = mountShellSession({
    platform: () => h.platform.value,
    windowLabel,
    invoke: h.invoke,
    invokePlugin: h.invokePlugin,
    listen: h.listen,
    emit: h.emit,
    clock: systemClock,
    vault: h.vault,
    messagePrompt: h.dialogs.messagePrompt,
    host,
  });
  const listening = () => kShellEvents.filter((e) => h.fake.control.listenerCount(e) > 0);
  return { h, host, session, listening };
}

describe("the shell's native session", () => {
  it("in main: listens to the four shell events and takes the opened file", async () => {
    const { session, listening, h } = mount("main");
    await session.subscribed;
    await vi.advanceTimersByTimeAsync(100);
    expect(listening()).toEqual(kShellEvents);
    await expect(session.start).resolves.toBe("normal");
    // The note list is loaded: the first capture take runs beside the opened-file hand-off.
    expect(h.commands().sort()).toEqual([
      "take_capture_note",
      "take_opened_file",
      "take_opened_file",
    ]);
  });

  it("in a further main window: no capture-note event", async () => {
    const { session, listening } = mount("main-3");
    await session.subscribed;
    expect(listening()).toEqual(kShellEvents.slice(0, 3));
  });

  it("in the capture window's hidden shell: neither takes nor hears a file meant for a main window", async () => {
    const { session, listening, h } = mount("capture");
    await session.subscribed;
    await expect(session.start).resolves.toBe("normal");
    expect(listening()).toEqual(["orvane4:menu"]);
    h.fake.control.emit("orvane4:open-file", "/tmp/notes/a.md");
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.commands()).toEqual([]);
  });

  it.each(["web", "mobile"] as const)("on %s: does nothing", async (platform) => {
    const { session, h } = mount("main", {}, platform);
    await session.subscribed;
    await expect(session.start).resolves.toBe("normal");
    expect(h.fake.control.calls).toEqual([]);
  });

  it("acts on a menu command only while its window has the focus", async () => {
    const { session, h, host } = mount("main-1", {
      "plugin:window|is_focused": [{ value: false }, { value: true }, { error: "no window" }],
    });
    await session.subscribed;
    for (const id of ["new-note", "fmt:bold", "save"]) {
      h.fake.control.emit("orvane4:menu", id);
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(host.actions).toEqual(["menu fmt:bold"]);
    expect(
      h.fake.control.calls
        .filter((c) => c.command === "plugin:window|is_focused")
        .map((c) => c.args),
    ).toEqual([{ label: "main-1" }, { label: "main-1" }, { label: "main-1" }]);
  });

  it("a menu click reaches two main windows and the capture window; only the focused main window acts", async () => {
    let focused = "main-1";
    const windows = ["main", "main-1", "capture"].map((label) => ({ label, ...mount(label) }));
    await Promise.all(windows.map((w) => w.session.subscribed));
    const click = async (id: string) => {
      for (const w of windows)
        w.h.fake.control.setAnswer("plugin:window|is_focused", { value: focused === w.label });
      for (const w of windows) w.h.fake.control.emit("orvane4:menu", id);
      await vi.advanceTimersByTimeAsync(0);
    };
    await click("close-tab");
    focused = "capture";
    await click("new-note");
    focused = "main";
    await click("save");
    expect(windows.map((w) => [w.label, w.host.actions])).toEqual([
      ["main", ["menu save"]],
      ["main-1", ["menu close-tab"]],
      ["capture", []],
    ]);
    // The capture window does not even ask whether it has the focus.
    expect(
      windows[2]!.h.fake.control.calls.filter((c) => c.command === "plugin:window|is_focused"),
    ).toEqual([]);
  });

  it("a main window showing the capture route leaves menu commands alone", async () => {
    const h = harness({
      windowLabel: "main",
      platform: "desktop",
      answers: { take_opened_file: { value: null }, "plugin:window|is_focused": { value: true } },
    });
    const host = fakeHost();
    const session = mountShellSession({
      platform: () => "desktop",
      windowLabel: "main",
      invoke: h.invoke,
      invokePlugin: h.invokePlugin,
      listen: h.listen,
      emit: h.emit,
      clock: systemClock,
      vault: h.vault,
      messagePrompt: h.dialogs.messagePrompt,
      host,
      onCaptureRoute: () => true,
    });
    await session.subscribed;
    h.fake.control.emit("orvane4:menu", "new-note");
    await vi.advanceTimersByTimeAsync(0);
    expect(host.actions).toEqual([]);
  });

  it("takes the captured note when told it is ready", async () => {
    const { session, h, host } = mount("main", {
      take_capture_note: [{ value: null }, { value: "fr:r1/Inbox/Idea.md" }, { value: null }],
    });
    await session.subscribed;
    await vi.advanceTimersByTimeAsync(0);
    h.fake.control.emit("orvane4:capture-note-ready", null);
    await vi.advanceTimersByTimeAsync(0);
    h.fake.control.emit("orvane4:capture-note-ready", null);
    await vi.advanceTimersByTimeAsync(0);
    expect(host.actions).toEqual(["openCapturedNote fr:r1/Inbox/Idea.md"]);
  });

  it("ends every subscription and pending wait when disposed, even before they were in place", async () => {
    const early = mount("main");
    early.session.dispose();
    await early.session.subscribed;
    expect(early.listening()).toEqual([]);

    const { session, h, listening } = mount("main", { open_in_new_window: { value: null } });
    await session.subscribed;
    h.fake.control.emit("orvane4:open-file", "/tmp/a.md");
    session.dispose();
    await vi.advanceTimersByTimeAsync(300);
    expect(listening()).toEqual([]);
    expect(h.commands()).not.toContain("open_in_new_window");
  });
});
