import { describe, expect, it } from "vitest";
import type { KeyValueStorage } from "../base/storage";
import { failWith, succeed } from "../service";
import { aiPreferencesAnswer } from "./answer";
import { createAiPreferences, type AiAccountPort } from "./ai-preferences";
import { kAiPrefsKey, readDeviceAiPrefs, type AccountAiCopy } from "./ai-prefs";
import { kNoAutomation } from "./automation-status";

function setup(
  options: {
    stored?: unknown;
    metadata?: Record<string, unknown>;
    failWrite?: boolean;
    failRead?: boolean;
    refuseStorage?: boolean;
  } = {},
) {
  const map = new Map<string, string>();
  if (options.stored !== undefined)
    map.set(kAiPrefsKey, JSON.stringify({ accounts: { u1: options.stored } }));
  const storage: KeyValueStorage = {
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => {
      if (options.refuseStorage) throw new Error("QuotaExceededError");
      map.set(key, value);
    },
    removeItem: (key) => void map.delete(key),
  };
  const written: AccountAiCopy[] = [];
  let metadata = options.metadata ?? {};
  const account: AiAccountPort = {
    readMetadata: async () =>
      options.failRead ? failWith(0, "network_error", "offline") : succeed(metadata),
    writeCopy: async (copy) => {
      if (options.failWrite) return failWith(500, "x", "boom");
      written.push(copy);
      metadata = { ...metadata, orvane_ai: copy };
      return succeed(null);
    },
  };
  let announced = 0;
  const prefs = createAiPreferences({
    storage: () => storage,
    account,
    announce: () => void (announced += 1),
  });
  return { prefs, storage, map, written, announcedCount: () => announced };
}

describe("AI preferences store", () => {
  it("opens a conflict for a device on Keep original against an account on Clean up, and settles it on both sides", async () => {
    const t = setup({
      stored: { defaultAction: "raw", explicit: true, autoRun: true },
      metadata: { orvane_ai: { defaultAction: "cleanup", autoRun: true } },
    });
    await t.prefs.load("u1");
    const answer = aiPreferencesAnswer(t.prefs.view(), kNoAutomation);
    expect(answer.conflict?.account.defaultAction).toBe("cleanup");
    expect(answer.prefs.autoRun).toBe(false);
    expect(answer.automatic).toBe(false);
    // Both controls stay disabled: a change is refused while the conflict is open.
    expect(await t.prefs.update({ autoRun: true })).toBe(false);
    expect(t.written).toEqual([]);
    expect(readDeviceAiPrefs(t.storage, "u1").defaultAction).toBe("raw");

    expect(await t.prefs.resolveConflict("account")).toBe(true);
    expect(t.prefs.view().conflict).toBeNull();
    expect(t.written).toEqual([{ defaultAction: "cleanup", autoRun: true }]);
    expect(readDeviceAiPrefs(t.storage, "u1")).toMatchObject({
      defaultAction: "cleanup",
      autoRun: true,
      explicit: true,
    });
    expect(t.announcedCount()).toBeGreaterThan(0);
  });

  it("settles for Keep original on both sides", async () => {
    const t = setup({
      stored: { defaultAction: "raw", explicit: true },
      metadata: { orvane_ai: { defaultAction: "proofread", autoRun: true } },
    });
    await t.prefs.load("u1");
    expect(await t.prefs.resolveConflict("device")).toBe(true);
    expect(t.written).toEqual([{ defaultAction: "raw", autoRun: false }]);
    expect(readDeviceAiPrefs(t.storage, "u1").defaultAction).toBe("raw");
  });

  it("writes an explicit device record to an account without a copy", async () => {
    const t = setup({ stored: { defaultAction: "shorten", autoRun: false } });
    await t.prefs.load("u1");
    expect(t.written).toEqual([{ defaultAction: "shorten", autoRun: false }]);
    expect(t.prefs.view()).toMatchObject({ ready: true, error: null });
  });

  it("leaves an account without a copy alone while the device never chose", async () => {
    const t = setup();
    await t.prefs.load("u1");
    expect(t.written).toEqual([]);
  });

  it("stores a change on the device as explicit, writes the account copy and announces it", async () => {
    const t = setup({ metadata: { orvane_ai: { defaultAction: "cleanup", autoRun: true } } });
    await t.prefs.load("u1");
    const before = t.announcedCount();
    expect(await t.prefs.update({ defaultAction: "top-key-points" })).toBe(true);
    expect(t.written.at(-1)).toEqual({ defaultAction: "top-key-points", autoRun: true });
    expect(readDeviceAiPrefs(t.storage, "u1")).toMatchObject({
      defaultAction: "top-key-points",
      explicit: true,
    });
    expect(t.announcedCount()).toBe(before + 1);
  });

  it.each([
    ["the account write fails", { failWrite: true }],
    ["the device write fails", { refuseStorage: true }],
  ])("says it could not save when %s", async (_, options) => {
    const t = setup({
      metadata: { orvane_ai: { defaultAction: "cleanup", autoRun: true } },
      ...options,
    });
    await t.prefs.load("u1");
    expect(await t.prefs.update({ autoRun: false })).toBe(false);
    expect(t.prefs.view().error).toBe("Couldn't save AI preferences.");
  });

  it("says it could not load when the account cannot be read, and stays not ready", async () => {
    const t = setup({ failRead: true });
    await t.prefs.load("u1");
    expect(t.prefs.view()).toMatchObject({ ready: false, error: "Could not load AI preferences." });
  });

  it("edits the local record while signed out, never the account", async () => {
    const t = setup();
    await t.prefs.load(null);
    expect(await t.prefs.update({ defaultAction: "proofread" })).toBe(true);
    expect(t.written).toEqual([]);
    expect(JSON.parse(t.map.get(kAiPrefsKey)!).accounts.local.defaultAction).toBe("proofread");
  });

  it("drops a load for an account the page has already left", async () => {
    const t = setup({ metadata: { orvane_ai: { defaultAction: "shorten", autoRun: true } } });
    const first = t.prefs.load("u1");
    await t.prefs.load(null);
    await first;
    expect(t.prefs.view().userId).toBeNull();
    expect(t.prefs.view().prefs.defaultAction).toBe("cleanup");
  });

  it("re-reads another window's write of the device record", async () => {
    const t = setup();
    await t.prefs.load(null);
    t.map.set(
      kAiPrefsKey,
      JSON.stringify({ accounts: { local: { defaultAction: "top-summary", autoRun: false } } }),
    );
    t.prefs.reread();
    expect(t.prefs.view().prefs).toMatchObject({ defaultAction: "top-summary", autoRun: false });
  });
});

describe("AI preferences answer", () => {
  const view = (change: object = {}) => ({
    userId: "u1",
    prefs: { ...readDeviceAiPrefs(null, null), ...change },
    conflict: null,
    ready: true,
    error: null,
    busy: false,
  });
  it.each([
    ["nothing", {}, kNoAutomation, false],
    ["organize set", { organize: true }, kNoAutomation, true],
    ["a policy", {}, { hasEnabledPolicy: true, pendingReviewCount: 0 }, true],
    ["a pending review", {}, { hasEnabledPolicy: false, pendingReviewCount: 1 }, true],
  ])("shows organise for %s: %s", (_, change, status, visible) => {
    expect(aiPreferencesAnswer(view(change), status).organizeVisible).toBe(visible);
  });
  it.each([
    ["cleanup", true, true],
    ["proofread", true, true],
    ["shorten", true, false],
    ["cleanup", false, false],
  ])("runs %s automatically with autoRun %s: %s", (action, autoRun, automatic) => {
    expect(
      aiPreferencesAnswer(view({ defaultAction: action, autoRun }), kNoAutomation).automatic,
    ).toBe(automatic);
  });
});
