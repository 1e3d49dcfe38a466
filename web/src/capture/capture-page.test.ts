import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoryStorage, type MemoryStorage } from "../roots/testing/memory-storage";
import type { CaptureAnswer } from "./capture-operation";
import {
  captureStatusLine,
  createCapturePage,
  kCaptureTexts,
  kDraftKey,
  saveButtonDisabled,
  saveButtonLabel,
  type CapturePageDeps,
} from "./capture-page";

function setup(
  options: {
    answers?: CaptureAnswer[];
    desktop?: boolean;
    storage?: MemoryStorage;
    handOffFails?: number;
    hookFails?: boolean;
  } = {},
) {
  const storage = options.storage ?? memoryStorage();
  const answers = [...(options.answers ?? [{ ok: true, docId: "fr:1/Idea.md" }])];
  const calls: string[] = [];
  let handOffFailures = options.handOffFails ?? 0;
  let decide: (() => boolean) | null = null;
  const deps: CapturePageDeps = {
    desktop: options.desktop ?? true,
    storage: () => storage,
    capture: vi.fn(async (text: string) => {
      calls.push(`capture ${text}`);
      return answers.length > 1 ? answers.shift()! : answers[0]!;
    }),
    showCaptureNote: async (docId) => {
      calls.push(`show ${docId}`);
      if (handOffFailures-- > 0) throw "window error";
    },
    destroyWindow: async () => void calls.push("destroy"),
    navigate: (route) => void calls.push(`navigate ${route}`),
    sleep: (ms) => new Promise((done) => setTimeout(done, ms)),
    installCloseHook: async (allow) => {
      if (options.hookFails) throw new Error("not allowed");
      decide = allow;
      return () => void calls.push("unhook");
    },
  };
  const page = createCapturePage(deps);
  return { page, storage, calls, deps, decide: () => decide!() };
}

/** Runs a save to its end under the fake clock. */
async function saved(page: ReturnType<typeof setup>["page"]) {
  const saving = page.save();
  await vi.runAllTimersAsync();
  await saving;
}

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe("the capture page's draft", () => {
  it("reads the draft at open, stores each change and removes the key when the text is empty", async () => {
    const t = setup({ storage: memoryStorage({ [kDraftKey]: "half a thought" }) });
    await t.page.open();
    expect(t.page.view()).toMatchObject({ text: "half a thought", loaded: true });
    expect(captureStatusLine(t.page.view())).toBe(kCaptureTexts.draftKept);
    t.page.type("a whole thought");
    expect(t.storage.data.get(kDraftKey)).toBe("a whole thought");
    t.page.type("");
    expect(t.storage.data.has(kDraftKey)).toBe(false);
    expect(captureStatusLine(t.page.view())).toBe("");
  });

  it("says the draft cannot be kept when storage fails, and refuses to close with text", async () => {
    const storage = memoryStorage();
    storage.failWrites.add(kDraftKey);
    const t = setup({ storage });
    await t.page.open();
    t.page.type("only here");
    expect(captureStatusLine(t.page.view())).toBe(kCaptureTexts.draftUnavailableLine);
    await t.page.close();
    expect(t.page.view().message).toBe(kCaptureTexts.draftUnavailableClose);
    // The window's own close control meets the same refusal through the hook.
    expect(t.decide()).toBe(false);
    expect(t.calls).not.toContain("destroy");
    expect(t.page.view().text).toBe("only here");
  });

  it("closes after storing the draft, and reports a missing close hook", async () => {
    const t = setup();
    await t.page.open();
    t.page.type("for later");
    await t.page.close();
    expect(t.calls).toEqual(["destroy"]);
    expect(t.storage.data.get(kDraftKey)).toBe("for later");

    const unhooked = setup({ hookFails: true });
    await unhooked.page.open();
    expect(unhooked.page.view().message).toBe(kCaptureTexts.noCloseProtection);
  });
});

describe("saving a capture", () => {
  it("retries while the shell is not ready and makes one note, then hands off and closes", async () => {
    const notReady: CaptureAnswer = { ok: false, reason: "not-ready" };
    const t = setup({
      answers: [...Array<CaptureAnswer>(10).fill(notReady), { ok: true, docId: "fr:1/Idea.md" }],
    });
    await t.page.open();
    t.page.type("Idea\nmore");
    await saved(t.page);
    expect(t.calls.filter((call) => call.startsWith("capture"))).toHaveLength(11);
    expect(t.calls.slice(-2)).toEqual(["show fr:1/Idea.md", "destroy"]);
    expect(t.page.view()).toMatchObject({ text: "", savedId: "fr:1/Idea.md", saving: false });
    expect(t.storage.data.has(kDraftKey)).toBe(false);
  });

  it("gives up after 25 more tries with the not-ready message, keeping text and draft", async () => {
    const t = setup({ answers: [{ ok: false, reason: "editor-not-ready" }] });
    await t.page.open();
    t.page.type("Idea");
    await saved(t.page);
    expect(t.calls).toHaveLength(26);
    expect(t.page.view()).toMatchObject({
      text: "Idea",
      message: kCaptureTexts.notReady,
      saving: false,
    });
    expect(t.storage.data.get(kDraftKey)).toBe("Idea");
  });

  it("shows a store failure with its detail and keeps the text", async () => {
    const t = setup({
      answers: [
        {
          ok: false,
          reason: "store-failed",
          detail: "Couldn't sync your notes — something went wrong. Try again.",
        },
      ],
    });
    await t.page.open();
    t.page.type("Idea");
    await saved(t.page);
    expect(t.page.view().message).toBe(
      "Could not save this note — Couldn't sync your notes — something went wrong. Try again.",
    );
    expect(t.page.view().text).toBe("Idea");
    expect(t.storage.data.get(kDraftKey)).toBe("Idea");
  });

  it("repeats only the hand-off after it failed: Open Orvane never makes a second note", async () => {
    const t = setup({ handOffFails: 1 });
    await t.page.open();
    t.page.type("Idea");
    await saved(t.page);
    expect(t.page.view().message).toBe(kCaptureTexts.handOffFailed);
    expect(saveButtonLabel(t.page.view())).toBe("Open Orvane");
    expect(saveButtonDisabled(t.page.view())).toBe(false);
    await saved(t.page);
    expect(t.deps.capture).toHaveBeenCalledTimes(1);
    expect(t.calls).toEqual(["capture Idea", "show fr:1/Idea.md", "show fr:1/Idea.md", "destroy"]);
  });

  it("does nothing for only spaces, and refuses to close while saving", async () => {
    const t = setup();
    await t.page.open();
    t.page.type("   \n ");
    expect(saveButtonDisabled(t.page.view())).toBe(true);
    await saved(t.page);
    expect(t.deps.capture).not.toHaveBeenCalled();

    let answer!: (value: CaptureAnswer) => void;
    t.deps.capture = () => new Promise((done) => (answer = done));
    t.page.type("Idea");
    const saving = t.page.save();
    expect(saveButtonLabel(t.page.view())).toBe("Saving…");
    expect(t.decide()).toBe(false);
    await t.page.close();
    expect(t.page.view().message).toBe(kCaptureTexts.savingWait);
    answer({ ok: true, docId: "local-1" });
    await saving;
    expect(t.calls).toEqual(["show local-1", "destroy"]);
  });

  it("opens the note's route instead outside the desktop", async () => {
    const t = setup({ desktop: false, answers: [{ ok: true, docId: "n 1" }] });
    await t.page.open();
    t.page.type("Idea");
    await saved(t.page);
    expect(t.calls).toEqual(["capture Idea", "navigate /app/note?id=n%201"]);
  });

  it("says so when the window cannot close after the hand-off", async () => {
    const t = setup();
    t.deps.destroyWindow = async () => Promise.reject("no");
    await t.page.open();
    t.page.type("Idea");
    await saved(t.page);
    expect(t.page.view().message).toBe(kCaptureTexts.closeAfterHandOffFailed);
    // The hook guards again: closing with no text is allowed, and nothing is saved twice.
    expect(t.decide()).toBe(true);
  });
});
