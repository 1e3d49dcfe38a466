// The AI preferences of one account on this device, stored together under one key per device
// (`accounts`: the user id, or "local" while signed out). Reading normalises every field, so an
// older build's record (a bare `cleanupMode`) still means what its user chose.

import {
  defaultActionOfLegacyMode,
  isDefaultActionId,
  kDefaultActionId,
  type DefaultActionId,
} from "../ai";
import { readStored, type KeyValueStorage } from "../base/storage";

export const kAiPrefsKey = "orvane4.ai-prefs.v1";
/** Sent on the window after every write of the preferences. */
export const kAiPrefsEvent = "orvane4:ai-preferences";
export const kLocalAccount = "local";

/** The refine modes an older build could store as `cleanupMode`. */
export const kRefineModes: readonly string[] = [
  "cleanup",
  "proofread",
  "typo",
  "punctuate",
  "mixed-language-fix",
  "shorten",
  "fit-to-limit",
];

export interface AiPrefs {
  defaultAction: DefaultActionId;
  autoRun: boolean;
  /** The user chose; until then the account's choice is never overwritten by this device's. */
  explicit: boolean;
  /** Kept for older builds: "auto", "raw" or a refine mode. */
  cleanupMode: string;
  organize: boolean;
  transform: boolean;
  compareAfterCleanup: boolean;
}

export const kDefaultAiPrefs: AiPrefs = {
  defaultAction: kDefaultActionId,
  autoRun: true,
  explicit: false,
  cleanupMode: "auto",
  organize: false,
  transform: true,
  compareAfterCleanup: true,
};

const isCleanupMode = (value: unknown): value is string =>
  value === "auto" ||
  value === "raw" ||
  (typeof value === "string" && kRefineModes.includes(value));

export function normalizeAiPrefs(value: unknown): AiPrefs {
  const record =
    value !== null && typeof value === "object" && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : {};
  const legacy = isCleanupMode(record.cleanupMode) ? record.cleanupMode : null;
  const chosen = isDefaultActionId(record.defaultAction) ? record.defaultAction : null;
  return {
    defaultAction:
      chosen ?? (legacy !== null ? defaultActionOfLegacyMode(legacy) : kDefaultActionId),
    autoRun: record.autoRun !== false,
    explicit: record.explicit === true || chosen !== null || legacy !== null,
    cleanupMode: legacy ?? "auto",
    organize: record.organize === true,
    transform: record.transform !== false,
    compareAfterCleanup: record.compareAfterCleanup !== false,
  };
}

export const accountKey = (userId: string | null) => userId ?? kLocalAccount;

function readAccounts(storage: KeyValueStorage | null): Record<string, unknown> {
  const text = readStored(storage, kAiPrefsKey);
  if (text === null) return {};
  try {
    const value = JSON.parse(text) as unknown;
    const accounts =
      value !== null && typeof value === "object"
        ? (value as { accounts?: unknown }).accounts
        : null;
    return accounts !== null && typeof accounts === "object" && !Array.isArray(accounts)
      ? (accounts as Record<string, unknown>)
      : {};
  } catch {
    return {};
  }
}

/** This device's record for the account; unreadable storage gives the defaults. */
export function readDeviceAiPrefs(storage: KeyValueStorage | null, userId: string | null): AiPrefs {
  const accounts = readAccounts(storage);
  const key = accountKey(userId);
  return normalizeAiPrefs(Object.hasOwn(accounts, key) ? accounts[key] : undefined);
}

/** Stores the account's record beside the others; throws when the storage refuses. */
export function writeDeviceAiPrefs(
  storage: KeyValueStorage | null,
  userId: string | null,
  prefs: AiPrefs,
): void {
  if (!storage) throw new Error("no storage");
  const accounts = readAccounts(storage);
  accounts[accountKey(userId)] = prefs;
  storage.setItem(kAiPrefsKey, JSON.stringify({ accounts }));
}

/** The account copy in the user's metadata, as the service keeps it. */
export const kAccountAiMetadataKey = "orvane_ai";

export interface AccountAiCopy {
  defaultAction: DefaultActionId;
  autoRun: boolean;
}

/** The account copy out of the user's metadata, or null when it holds none usable. */
export function readAccountAiCopy(metadata: Record<string, unknown> | null): AccountAiCopy | null {
  const copy = metadata?.[kAccountAiMetadataKey];
  if (copy === null || typeof copy !== "object" || Array.isArray(copy)) return null;
  const record = copy as Record<string, unknown>;
  if (!isDefaultActionId(record.defaultAction)) return null;
  return { defaultAction: record.defaultAction, autoRun: record.autoRun !== false };
}
