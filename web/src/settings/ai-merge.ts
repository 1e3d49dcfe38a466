// How this device's AI preferences meet the account's copy when an account is loaded. The
// account's choice wins, except over a device explicitly set to keep notes as written while the
// account would change them: that is the user's to decide, and nothing runs until they do.

import type { DefaultActionId } from "../ai";
import type { AccountAiCopy, AiPrefs } from "./ai-prefs";

export interface AiConflict {
  account: AccountAiCopy;
}

export interface AiMerge {
  /** What the page shows and the note actions use. */
  prefs: AiPrefs;
  conflict: AiConflict | null;
  /** Stored on the device (never while a conflict is open). */
  storeDevice: boolean;
  /** Written to the account copy, when it is to change. */
  writeAccount: AccountAiCopy | null;
}

const kKeepOriginal: DefaultActionId = "raw";

export const accountCopyOf = (prefs: AiPrefs): AccountAiCopy => ({
  defaultAction: prefs.defaultAction,
  autoRun: prefs.autoRun,
});

/** Signed out there is no account copy to meet: pass `account` null and `signedIn` false. */
export function mergeAiPrefs(
  device: AiPrefs,
  account: AccountAiCopy | null,
  signedIn: boolean,
): AiMerge {
  if (account === null) {
    return {
      prefs: device,
      conflict: null,
      storeDevice: true,
      writeAccount: signedIn && device.explicit ? accountCopyOf(device) : null,
    };
  }
  if (
    device.explicit &&
    device.defaultAction === kKeepOriginal &&
    account.defaultAction !== kKeepOriginal
  ) {
    return {
      prefs: { ...device, autoRun: false },
      conflict: { account },
      storeDevice: false,
      writeAccount: null,
    };
  }
  return {
    prefs: { ...device, defaultAction: account.defaultAction, autoRun: account.autoRun },
    conflict: null,
    storeDevice: true,
    writeAccount: null,
  };
}

/** The record both sides get when the user settles a conflict. */
export function resolvedPrefs(
  current: AiPrefs,
  conflict: AiConflict,
  choice: "account" | "device",
): AiPrefs {
  return choice === "account"
    ? { ...current, ...conflict.account, explicit: true }
    : { ...current, defaultAction: kKeepOriginal, explicit: true };
}
