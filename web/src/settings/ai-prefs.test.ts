import { describe, expect, it } from "vitest";
import type { KeyValueStorage } from "../base/storage";
import { mergeAiPrefs } from "./ai-merge";
import {
  kAiPrefsKey,
  kDefaultAiPrefs,
  normalizeAiPrefs,
  readAccountAiCopy,
  readDeviceAiPrefs,
  writeDeviceAiPrefs,
  type AiPrefs,
} from "./ai-prefs";

const memory = (entries: Record<string, string> = {}) => {
  const map = new Map(Object.entries(entries));
  const storage: KeyValueStorage = {
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => void map.set(key, value),
    removeItem: (key) => void map.delete(key),
  };
  return { map, storage };
};

describe("AI preferences: reading", () => {
  it.each<[string, unknown, Partial<AiPrefs>]>([
    ["nothing stored", undefined, {}],
    ["not an object", "cleanup", {}],
    [
      "legacy typo",
      { cleanupMode: "typo" },
      { defaultAction: "proofread", explicit: true, cleanupMode: "typo" },
    ],
    [
      "legacy fit-to-limit",
      { cleanupMode: "fit-to-limit" },
      { defaultAction: "shorten", explicit: true, cleanupMode: "fit-to-limit" },
    ],
    [
      "legacy raw",
      { cleanupMode: "raw" },
      { defaultAction: "raw", explicit: true, cleanupMode: "raw" },
    ],
    ["unknown cleanupMode", { cleanupMode: "sparkle" }, { cleanupMode: "auto" }],
    ["cleanupMode of a wrong type", { cleanupMode: 3 }, { cleanupMode: "auto" }],
    [
      "a valid defaultAction",
      { defaultAction: "top-summary" },
      { defaultAction: "top-summary", explicit: true },
    ],
    [
      "defaultAction over the legacy mode",
      { defaultAction: "shorten", cleanupMode: "typo" },
      { defaultAction: "shorten", explicit: true, cleanupMode: "typo" },
    ],
    ["an unknown defaultAction", { defaultAction: "dance" }, {}],
    ["explicit stored true", { explicit: true }, { explicit: true }],
    ["explicit as text", { explicit: "yes" }, {}],
    ["autoRun stored false", { autoRun: false }, { autoRun: false }],
    ["autoRun stored as 0", { autoRun: 0 }, {}],
    ["organize only when true", { organize: "true" }, {}],
    ["organize true", { organize: true }, { organize: true }],
    [
      "transform and compare false",
      { transform: false, compareAfterCleanup: false },
      { transform: false, compareAfterCleanup: false },
    ],
  ])("%s", (_, stored, expected) => {
    expect(normalizeAiPrefs(stored)).toEqual({ ...kDefaultAiPrefs, ...expected });
  });

  it("keeps one record per account and reads unreadable storage as the defaults", () => {
    const { map, storage } = memory();
    writeDeviceAiPrefs(storage, "u1", { ...kDefaultAiPrefs, defaultAction: "raw", explicit: true });
    writeDeviceAiPrefs(storage, null, { ...kDefaultAiPrefs, autoRun: false });
    expect(Object.keys(JSON.parse(map.get(kAiPrefsKey)!).accounts)).toEqual(["u1", "local"]);
    expect(readDeviceAiPrefs(storage, "u1").defaultAction).toBe("raw");
    expect(readDeviceAiPrefs(storage, null).autoRun).toBe(false);
    expect(readDeviceAiPrefs(storage, "u2")).toEqual(kDefaultAiPrefs);
    expect(readDeviceAiPrefs(memory({ [kAiPrefsKey]: "{oops" }).storage, "u1")).toEqual(
      kDefaultAiPrefs,
    );
    expect(readDeviceAiPrefs(memory({ [kAiPrefsKey]: '{"accounts":[1]}' }).storage, "0")).toEqual(
      kDefaultAiPrefs,
    );
  });

  it.each([
    [null, null],
    [{}, null],
    [{ orvane_ai: "cleanup" }, null],
    [{ orvane_ai: { defaultAction: "nope" } }, null],
    [{ orvane_ai: { defaultAction: "proofread" } }, { defaultAction: "proofread", autoRun: true }],
    [
      { orvane_ai: { defaultAction: "raw", autoRun: false } },
      { defaultAction: "raw", autoRun: false },
    ],
  ])("reads the account copy of %j", (metadata, copy) => {
    expect(readAccountAiCopy(metadata as Record<string, unknown> | null)).toEqual(copy);
  });
});

describe("AI preferences: merging with the account copy", () => {
  const explicitRaw: AiPrefs = { ...kDefaultAiPrefs, defaultAction: "raw", explicit: true };

  it("shows a conflict for a device explicitly on Keep original against an account that cleans up", () => {
    const merged = mergeAiPrefs(explicitRaw, { defaultAction: "cleanup", autoRun: true }, true);
    expect(merged.conflict).toEqual({ account: { defaultAction: "cleanup", autoRun: true } });
    expect(merged.prefs.autoRun).toBe(false);
    expect(merged.prefs.defaultAction).toBe("raw");
    expect(merged.storeDevice).toBe(false);
    expect(merged.writeAccount).toBeNull();
  });

  it.each<
    [
      string,
      AiPrefs,
      { defaultAction: AiPrefs["defaultAction"]; autoRun: boolean } | null,
      boolean,
      Partial<AiPrefs>,
      unknown,
    ]
  >([
    [
      "no account copy, explicit: written",
      { ...kDefaultAiPrefs, defaultAction: "shorten", explicit: true, autoRun: false },
      null,
      true,
      {},
      { defaultAction: "shorten", autoRun: false },
    ],
    ["no account copy, not explicit: not written", kDefaultAiPrefs, null, true, {}, null],
    ["signed out: never written", explicitRaw, null, false, {}, null],
    [
      "account wins",
      { ...kDefaultAiPrefs, defaultAction: "proofread", explicit: true },
      { defaultAction: "top-summary", autoRun: false },
      true,
      { defaultAction: "top-summary", autoRun: false },
      null,
    ],
    [
      "raw on both: no conflict",
      explicitRaw,
      { defaultAction: "raw", autoRun: true },
      true,
      { autoRun: true },
      null,
    ],
    [
      "raw not explicit: account wins",
      { ...kDefaultAiPrefs, defaultAction: "raw" },
      { defaultAction: "cleanup", autoRun: true },
      true,
      { defaultAction: "cleanup" },
      null,
    ],
  ])("%s", (_, device, account, signedIn, change, written) => {
    const merged = mergeAiPrefs(device, account, signedIn);
    expect(merged.conflict).toBeNull();
    expect(merged.storeDevice).toBe(true);
    expect(merged.prefs).toEqual({ ...device, ...change });
    expect(merged.writeAccount).toEqual(written);
  });
});
