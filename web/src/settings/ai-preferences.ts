// The AI preferences of the signed-in account (or "local") as the page holds them: the device's
// record merged with the account copy on every load, one change at a time written to both sides,
// the conflict until the user settles it, and another window's change picked up from storage.
// Loads for an account that is no longer the page's are dropped when they answer.

import type { KeyValueStorage } from "../base/storage";
import type { ServiceClient, ServiceResult } from "../service";
import { accountCopyOf, mergeAiPrefs, resolvedPrefs, type AiConflict } from "./ai-merge";
import {
  kAccountAiMetadataKey,
  kDefaultAiPrefs,
  readAccountAiCopy,
  readDeviceAiPrefs,
  writeDeviceAiPrefs,
  type AccountAiCopy,
  type AiPrefs,
} from "./ai-prefs";
import { kSettingsTexts } from "./texts";

/** The account copy's side: the user's metadata, read and written. */
export interface AiAccountPort {
  readMetadata(): Promise<ServiceResult<Record<string, unknown>>>;
  writeCopy(copy: AccountAiCopy): Promise<ServiceResult<unknown>>;
}

export function aiAccountPort(client: ServiceClient): AiAccountPort {
  return {
    async readMetadata() {
      const user = await client.auth.getUser();
      return user.ok ? { ok: true, value: user.value.user_metadata } : user;
    },
    // The service merges `data` into the user's metadata key by key.
    writeCopy: (copy) => client.auth.updateUser({ data: { [kAccountAiMetadataKey]: copy } }),
  };
}

export interface AiPreferencesDeps {
  storage: () => KeyValueStorage | null;
  /** The account's side, or null without an online service. */
  account: AiAccountPort | null;
  /** Tells the page's other parts that the preferences were written. */
  announce: () => void;
}

export interface AiPreferencesView {
  userId: string | null;
  prefs: AiPrefs;
  conflict: AiConflict | null;
  ready: boolean;
  /** The load's or the last change's failure text. */
  error: string | null;
  busy: boolean;
}

export interface AiPreferences {
  view(): AiPreferencesView;
  subscribe(listener: () => void): () => void;
  /** Loads and merges the records of this account (null: signed out). */
  load(userId: string | null): Promise<void>;
  update(
    change: Partial<
      Pick<AiPrefs, "defaultAction" | "autoRun" | "organize" | "transform" | "compareAfterCleanup">
    >,
  ): Promise<boolean>;
  resolveConflict(choice: "account" | "device"): Promise<boolean>;
  /** Another window wrote the device's record. */
  reread(): void;
}

const sameRecord = (a: AiPrefs, b: AiPrefs) => JSON.stringify(a) === JSON.stringify(b);

export function createAiPreferences(deps: AiPreferencesDeps): AiPreferences {
  let view: AiPreferencesView = {
    userId: null,
    prefs: kDefaultAiPrefs,
    conflict: null,
    ready: false,
    error: null,
    busy: false,
  };
  let generation = 0;
  const listeners = new Set<() => void>();
  const set = (change: Partial<AiPreferencesView>) => {
    view = { ...view, ...change };
    for (const listener of listeners) listener();
  };

  /** Answers whether the device took it. */
  const storeDevice = (userId: string | null, prefs: AiPrefs): boolean => {
    try {
      writeDeviceAiPrefs(deps.storage(), userId, prefs);
    } catch {
      return false;
    }
    deps.announce();
    return true;
  };

  /** Writes both sides; answers whether both took it. */
  const writeBoth = async (prefs: AiPrefs): Promise<boolean> => {
    const device = storeDevice(view.userId, prefs);
    let account = true;
    if (view.userId !== null && deps.account) {
      const answer = await deps.account.writeCopy(accountCopyOf(prefs));
      account = answer.ok;
    }
    return device && account;
  };

  async function load(userId: string | null) {
    const mine = ++generation;
    const device = readDeviceAiPrefs(deps.storage(), userId);
    set({ userId, prefs: device, conflict: null, ready: false, error: null, busy: false });
    let copy: AccountAiCopy | null = null;
    const signedIn = userId !== null && deps.account !== null;
    if (signedIn) {
      const metadata = await deps.account!.readMetadata();
      if (mine !== generation) return;
      if (!metadata.ok) {
        set({ error: kSettingsTexts.aiLoadFailed });
        return;
      }
      copy = readAccountAiCopy(metadata.value);
    }
    const merged = mergeAiPrefs(device, copy, signedIn);
    let saved = true;
    if (merged.storeDevice && !sameRecord(merged.prefs, device))
      saved = storeDevice(userId, merged.prefs);
    if (merged.writeAccount) {
      const answer = await deps.account!.writeCopy(merged.writeAccount);
      if (mine !== generation) return;
      saved &&= answer.ok;
    }
    set({
      prefs: merged.prefs,
      conflict: merged.conflict,
      ready: true,
      error: saved ? null : kSettingsTexts.aiSaveFailed,
    });
  }

  async function commit(next: AiPrefs, conflictAfter: AiConflict | null): Promise<boolean> {
    const mine = generation;
    set({ prefs: next, conflict: conflictAfter, busy: true, error: null });
    const ok = await writeBoth(next);
    if (mine !== generation) return ok;
    set({ busy: false, error: ok ? null : kSettingsTexts.aiSaveFailed });
    return ok;
  }

  return {
    view: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    load,
    update(change) {
      if (!view.ready || view.conflict !== null || view.busy) return Promise.resolve(false);
      return commit({ ...view.prefs, ...change, explicit: true }, null);
    },
    resolveConflict(choice) {
      if (!view.ready || view.conflict === null || view.busy) return Promise.resolve(false);
      return commit(resolvedPrefs(view.prefs, view.conflict, choice), null);
    },
    reread() {
      if (!view.ready || view.busy) return;
      const device = readDeviceAiPrefs(deps.storage(), view.userId);
      // Another window may have settled the conflict; the account copy it met is the same.
      const merged = view.conflict ? mergeAiPrefs(device, view.conflict.account, true) : null;
      set({ prefs: merged ? merged.prefs : device, conflict: merged ? merged.conflict : null });
    },
  };
}
