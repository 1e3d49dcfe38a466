import { describe, expect, it } from "vitest";
import { classifyUserError, userErrorMessage } from "./user-error";

describe("user error messages", () => {
  it.each([
    ["QuotaExceededError: storage full", "storage"],
    ["Failed to fetch", "offline"],
    ["JWT expired", "auth"],
    ["permission denied for table notes", "auth"],
    ["write failed: Permission denied (os error 13)", "unknown"],
    ["read failed: No such file or directory (os error 2)", "not-found"],
    ["rename failed: Is a directory (os error 21)", "unknown"],
    [new Error("404 missing"), "not-found"],
  ] as const)("%s is %s", (error, kind) => {
    expect(classifyUserError(error)).toBe(kind);
  });

  it("words the sentence and logs under [user-error]", () => {
    const logged: unknown[][] = [];
    const message = userErrorMessage("save", "write failed: Permission denied (os error 13)", (...items) => void logged.push(items));
    expect(message).toBe("Couldn't save — something went wrong. Try again.");
    expect(logged[0]?.[0]).toBe("[user-error]");
    expect(userErrorMessage("sync", "network down", () => {})).toBe("Couldn't sync — check your connection and try again.");
  });
});
