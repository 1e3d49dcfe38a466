// The one wording of failures shown to the user: "Couldn't <action> — <reason>", the reason
// chosen by what the failure's text says. The application layout owns this formatter; every
// part that shows a failure words it here, and each call logs the failure under "[user-error]".

import { errorText, isMissingFileError, isNotUtf8Error } from "./errors";

export type UserErrorKind = "storage" | "offline" | "auth" | "not-found" | "not-text" | "unknown";

// Tested in this order: the first kind whose pattern matches wins.
const kPatterns: readonly [UserErrorKind, RegExp][] = [
  ["storage", /quota|exceeded.*storage|storage.*full/],
  ["offline", /fetch|network|timeout|econn|failed to fetch|load failed|offline/],
  // Sync's own refusals say "Sign in required" and "Sign in to sync": a sign-in, never "went wrong".
  [
    "auth",
    /jwt|401|403|unauthorized|permission|row-level|rls|signed out|not signed|sign in (required|to)/,
  ],
  ["not-found", /404|not found|no rows|missing/],
];

// A file-system failure from the native side ("Permission denied (os error 13)") is about the
// disk, never about signing in; telling the user to sign in would send them the wrong way.
const kOsError = /\(os error \d+\)/;

export const kUserErrorReasons: Readonly<Record<UserErrorKind, string>> = {
  offline: "check your connection and try again.",
  auth: "sign in and try again.",
  storage: "your browser storage is full. Free up space and try again.",
  "not-found": "it may have been removed on another device.",
  "not-text": "it isn't UTF-8 text. The file was left as it is.",
  unknown: "something went wrong. Try again.",
};

export const kUserErrorTag = "[user-error]";

export function classifyUserError(error: unknown): UserErrorKind {
  // A file that is there but not text: saying it was removed, or to try again, would be untrue.
  if (isNotUtf8Error(error)) return "not-text";
  const text = errorText(error).toLowerCase();
  const nativeFileError = kOsError.test(text);
  const kind = kPatterns.find(
    ([kind, pattern]) => !(kind === "auth" && nativeFileError) && pattern.test(text),
  )?.[0];
  if (kind) return kind;
  // A missing file in the native wording ("No such file or directory (os error 2)") is a removal too.
  return isMissingFileError(text) ? "not-found" : "unknown";
}

/** The sentence shown for a failed action; the failure itself goes to the log (the console by default). */
export function userErrorMessage(
  action: string,
  error: unknown,
  log: (...items: unknown[]) => void = console.warn,
): string {
  log(kUserErrorTag, action, error);
  return `Couldn't ${action} — ${kUserErrorReasons[classifyUserError(error)]}`;
}

// A folder note is a file in a folder on this computer: when it is gone, it was moved or deleted
// there, and "removed on another device" would send the user looking in the wrong place.
export const kFolderNotFoundReason = "the file isn't in its folder any more.";

/** The sentence for a failed action on a folder note: a missing file is worded for a local folder. */
export function folderErrorMessage(
  action: string,
  error: unknown,
  log: (...items: unknown[]) => void = console.warn,
): string {
  if (classifyUserError(error) !== "not-found") return userErrorMessage(action, error, log);
  log(kUserErrorTag, action, error);
  return `Couldn't ${action} — ${kFolderNotFoundReason}`;
}
