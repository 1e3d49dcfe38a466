// The one wording of failures shown to the user: "Couldn't <action> — <reason>", the reason
// chosen from the failure's text. The failure itself goes to the console for whoever debugs.

export type UserErrorKind = "storage" | "offline" | "auth" | "not-found" | "unknown";

export const kUserErrorTag = "[user-error]";

export const kUserErrorReasons: Readonly<Record<UserErrorKind, string>> = {
  offline: "check your connection and try again.",
  auth: "sign in and try again.",
  storage: "your browser storage is full. Free up space and try again.",
  "not-found": "it may have been removed on another device.",
  unknown: "something went wrong. Try again.",
};

// Tested in this order; the first kind with a matching pattern wins.
const kPatterns: ReadonlyArray<[UserErrorKind, RegExp]> = [
  ["storage", /quota|exceeded.*storage|storage.*full/],
  ["offline", /fetch|network|timeout|econn|failed to fetch|load failed|offline/],
  ["auth", /jwt|401|403|unauthorized|permission|row-level|rls|signed out|not signed/],
  ["not-found", /404|not found|no rows|missing/],
];

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

export function classifyUserError(error: unknown): UserErrorKind {
  const text = messageOf(error).toLowerCase();
  for (const [kind, pattern] of kPatterns) if (pattern.test(text)) return kind;
  return "unknown";
}

/** The sentence shown for a failed action, such as "save" or "export". */
export function userErrorMessage(action: string, error: unknown): string {
  console.error(kUserErrorTag, action, error);
  return `Couldn't ${action} — ${kUserErrorReasons[classifyUserError(error)]}`;
}
