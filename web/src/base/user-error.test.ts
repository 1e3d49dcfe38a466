import { afterEach, describe, expect, it, vi } from "vitest";
import { classifyUserError, folderErrorMessage, userErrorMessage } from "./user-error";

describe("classifyUserError", () => {
  it.each([
    ["QuotaExceededError", "storage"],
    ["QuotaExceededError: storage full", "storage"],
    ["The quota has been exceeded", "storage"],
    ["exceeded the storage limit", "storage"],
    ["Storage is full", "storage"],
    ["TypeError: Failed to fetch", "offline"],
    ["network down", "offline"],
    ["Request timeout", "offline"],
    ["ECONNREFUSED", "offline"],
    ["Load failed", "offline"],
    ["JWT expired", "auth"],
    ["status 401", "auth"],
    ["new row violates row-level security", "auth"],
    ["permission denied for table notes", "auth"],
    ["Sign in required", "auth"],
    ["Sign in to sync", "auth"],
    // The native side's file errors are about the disk, never about signing in.
    ["Permission denied (os error 13)", "unknown"],
    ["write failed: Permission denied (os error 13)", "unknown"],
    ["read failed: No such file or directory (os error 2)", "not-found"],
    ["404 page", "not-found"],
    ["note not found", "not-found"],
    ["missing", "not-found"],
    // Order matters: a storage failure that also mentions the network is a storage failure.
    ["quota exceeded during network sync", "storage"],
    ["read failed: Is a directory (os error 21)", "unknown"],
    ["rename failed: Is a directory (os error 21)", "unknown"],
    ["", "unknown"],
    ["read failed: stream did not contain valid UTF-8", "not-text"],
  ])("%s → %s", (text, kind) => expect(classifyUserError(new Error(text))).toBe(kind));

  it("reads plain texts and other values too", () => {
    expect(classifyUserError("Failed to fetch")).toBe("offline");
    expect(classifyUserError(404)).toBe("not-found");
    expect(classifyUserError(new Error("404 missing"))).toBe("not-found");
  });
});

describe("userErrorMessage", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["Failed to fetch", "Couldn't open the PDF — check your connection and try again."],
    ["401", "Couldn't open the PDF — sign in and try again."],
    ["quota", "Couldn't open the PDF — your browser storage is full. Free up space and try again."],
    ["not found", "Couldn't open the PDF — it may have been removed on another device."],
    ["boom", "Couldn't open the PDF — something went wrong. Try again."],
    [
      "read failed: stream did not contain valid UTF-8",
      "Couldn't open the PDF — it isn't UTF-8 text. The file was left as it is.",
    ],
  ])("%s", (text, sentence) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(userErrorMessage("open the PDF", text)).toBe(sentence);
    expect(warn).toHaveBeenCalledWith("[user-error]", "open the PDF", text);
  });

  it("words a native save failure without sign-in and logs through the given log", () => {
    const logged: unknown[][] = [];
    const message = userErrorMessage(
      "save",
      "write failed: Permission denied (os error 13)",
      (...items) => void logged.push(items),
    );
    expect(message).toBe("Couldn't save — something went wrong. Try again.");
    expect(logged[0]).toEqual([
      "[user-error]",
      "save",
      "write failed: Permission denied (os error 13)",
    ]);
    expect(userErrorMessage("sync", "network down", () => {})).toBe(
      "Couldn't sync — check your connection and try again.",
    );
  });
});

describe("folderErrorMessage", () => {
  it("words a missing file for a local folder and every other failure as userErrorMessage does", () => {
    const logged: unknown[][] = [];
    const log = (...items: unknown[]) => void logged.push(items);
    expect(folderErrorMessage("rename the note", "source not found", log)).toBe(
      "Couldn't rename the note — the file isn't in its folder any more.",
    );
    expect(
      folderErrorMessage("save", "write failed: No such file or directory (os error 2)", log),
    ).toBe("Couldn't save — the file isn't in its folder any more.");
    expect(folderErrorMessage("save", "write failed: Permission denied (os error 13)", log)).toBe(
      "Couldn't save — something went wrong. Try again.",
    );
    expect(logged.map((items) => items[0])).toEqual([
      "[user-error]",
      "[user-error]",
      "[user-error]",
    ]);
  });
});
