import { describe, expect, it } from "vitest";
import { isMissingFileError, parseVaultConflict } from "./errors";

describe("parseVaultConflict", () => {
  it.each([
    ["conflict:123", 123],
    ["conflict:1718000000000", 1718000000000],
    ["conflict:", 0],
    ["conflict:abc", 0],
    [new Error("conflict:456"), 456],
    ["read failed: No such file or directory (os error 2)", null],
    ["Conflict:123", null],
    [" conflict:123", null],
    [new Error("write failed: disk full"), null],
    [42, null],
    [null, null],
  ] as const)("%o answers %o", (error, expected) => {
    expect(parseVaultConflict(error)).toBe(expected);
  });
});

describe("isMissingFileError", () => {
  it.each([
    ["read failed: No such file or directory (os error 2)", true],
    ["os error 2", true],
    ["OS ERROR 2", true],
    ["read failed: entity not found", true],
    ["The system cannot find the path specified.", true],
    [new Error("Not Found"), true],
    ["read failed: Too many open files (os error 24)", false],
    ["read failed: Not a directory (os error 20)", false],
    ["write failed: Permission denied (os error 13)", false],
    ["conflict:123", false],
  ] as const)("%o is %o", (error, expected) => {
    expect(isMissingFileError(error)).toBe(expected);
  });
});
