// The one wording of failures shown to the user: "Couldn't <action> — <reason>". The reason is
// guessed from the failure's text; each call also logs the failure under "[user-error]".

import { errorText, isMissingFileError } from "../native/errors";

export type UserErrorKind = "storage" | "offline" | "auth" | "not-found" | "unknown";

const kStorage = /quota|exceeded.*storage|storage.*full/;
const kOffline = /fetch|network|timeout|econn|failed to fetch|load failed|offline/;
const kAuth = /jwt|401|403|unauthorized|permission|row-level|rls|signed out|not signed/;
const kNotFound = /404|not found|no rows|missing/;
// A file-system failure from the native side ("Permission denied (os error 13)") is about the
// disk, never about signing in; telling the user to sign in would send them the wrong way.
const kOsError = /\(os error \d+\)/;

export function classifyUserError(error: unknown): UserErrorKind {
  const text = errorText(error).toLowerCase();
  if (kStorage.test(text)) return "storage";
  if (kOffline.test(text)) return "offline";
  if (!kOsError.test(text) && kAuth.test(text)) return "auth";
  // A missing file in the native wording ("No such file or directory (os error 2)") is a removal too.
  if (kNotFound.test(text) || isMissingFileError(text)) return "not-found";
  return "unknown";
}

const kReasons: Record<UserErrorKind, string> = {
  offline: "check your connection and try again.",
  auth: "sign in and try again.",
  storage: "your browser storage is full. Free up space and try again.",
  "not-found": "it may have been removed on another device.",
  unknown: "something went wrong. Try again.",
};

export function userErrorMessage(action: string, error: unknown, log: (...items: unknown[]) => void = console.error): string {
  log("[user-error]", action, error);
  return `Couldn't ${action} — ${kReasons[classifyUserError(error)]}`;
}
