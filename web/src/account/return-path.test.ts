import { describe, expect, it } from "vitest";
import { memoryStorage } from "../roots/testing/memory-storage";
import {
  authReturnBase,
  kReturnPathKey,
  kReturnPathMaxAgeMs,
  sanitizeNextPath,
  saveReturnPath,
  takeReturnPath,
} from "./return-path";

const kOrigin = "https://orvane.example";
const encodedTimes = (rounds: number, tail: string) => `%${"25".repeat(rounds)}${tail}`;

describe("sanitizeNextPath", () => {
  it.each([
    ["/app/note?id=a%20b#top", "/app/note?id=a%20b#top"],
    ["/authx", "/authx"],
    ["/app/settings/connections", "/app/settings/connections"],
    ["//evil.example", "/app"],
    ["//evil.example/app", "/app"],
    ["/\\evil.example", "/app"],
    ["/app\\..\\auth", "/app"],
    ["https://evil.example/app", "/app"],
    ["app", "/app"],
    ["", "/app"],
    ["/auth", "/app"],
    ["/auth/reset", "/app"],
    ["/auth?next=/x", "/app"],
    ["/app/../auth", "/app"],
    ["/app/%2e%2e/auth/callback", "/app"],
    ["/x\n", "/app"],
    ["/x\u0085y", "/app"],
    ["/x%0a", "/app"],
    ["/x%7F", "/app"],
    ["/x%5c", "/app"],
    ["/x%250a", "/app"],
    // Eight rounds deep is still looked through; nine is refused whatever it hides.
    [`/x${encodedTimes(8, "0a")}`, "/app"],
    [`/x${encodedTimes(8, "41")}`, `/x${encodedTimes(8, "41")}`],
    [`/x${encodedTimes(9, "41")}`, "/app"],
    [`/x${encodedTimes(9, "0a")}`, "/app"],
  ])("%j → %j", (path, expected) => {
    expect(sanitizeNextPath(path, kOrigin)).toBe(expected);
  });

  it("refuses what is not text", () => {
    expect(sanitizeNextPath(null, kOrigin)).toBe("/app");
    expect(sanitizeNextPath(42, kOrigin)).toBe("/app");
  });
});

describe("the kept return path", () => {
  const kAt = 1_765_843_200_000;

  it.each([
    [0, "/app/note?id=x"],
    [kReturnPathMaxAgeMs, "/app/note?id=x"],
    [kReturnPathMaxAgeMs + 1, null],
    [-1, null],
  ])("read %i ms after it was kept: %j, and removed either way", (age, expected) => {
    const storage = memoryStorage();
    saveReturnPath(storage, "/app/note?id=x", kOrigin, kAt);
    expect(JSON.parse(storage.getItem(kReturnPathKey)!)).toEqual({
      path: "/app/note?id=x",
      at: kAt,
    });
    expect(takeReturnPath(storage, kOrigin, kAt + age)).toBe(expected);
    expect(storage.getItem(kReturnPathKey)).toBeNull();
  });

  it("keeping /app (or what sanitises to it) removes a kept path", () => {
    const storage = memoryStorage({
      [kReturnPathKey]: JSON.stringify({ path: "/app/x", at: kAt }),
    });
    expect(saveReturnPath(storage, "//evil.example", kOrigin, kAt)).toBe("/app");
    expect(storage.getItem(kReturnPathKey)).toBeNull();
  });

  it("a stored path that was tampered with is not followed", () => {
    const storage = memoryStorage({
      [kReturnPathKey]: JSON.stringify({ path: "/app/../auth", at: kAt }),
    });
    expect(takeReturnPath(storage, kOrigin, kAt)).toBeNull();
    storage.setItem(kReturnPathKey, "{not json");
    expect(takeReturnPath(storage, kOrigin, kAt)).toBeNull();
    expect(storage.getItem(kReturnPathKey)).toBeNull();
  });
});

describe("authReturnBase", () => {
  it.each([
    [{ nativeShell: false, pageOrigin: "http://127.0.0.1:5434" }, "http://127.0.0.1:5434"],
    [{ nativeShell: false, pageOrigin: "https://notes.example" }, "https://notes.example"],
    [{ nativeShell: true, pageOrigin: "orvane://localhost" }, kOrigin],
    [{ nativeShell: true, pageOrigin: "http://localhost" }, kOrigin],
    [{ nativeShell: false, pageOrigin: "file://" }, kOrigin],
    [{ nativeShell: false, pageOrigin: null }, kOrigin],
  ])("%j → %s", (where, expected) => {
    expect(authReturnBase(where, kOrigin)).toBe(expected);
  });
});
