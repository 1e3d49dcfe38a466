import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { isFolderRelativePath } from "../base/doc-id";
import { isListedFolderPath } from "./listed-path";

describe("the listing's fast path rule", () => {
  it.each([
    "",
    "/a",
    "a/",
    "a//b",
    ".",
    "..",
    "a/./b",
    "a/..",
    "./a",
    "a\\b",
    "C:x",
    "z:/y",
    "a\0b",
    "...",
    "a/.b",
    "..a/b",
    "a/b..",
    "ok/fine.md",
  ])("agrees with the folder-path rule on %j", (path) => {
    expect(isListedFolderPath(path)).toBe(isFolderRelativePath(path));
  });

  it("agrees with the folder-path rule on random paths", () => {
    const pieces = fc.constantFrom("a", ".", "..", "/", "\\", ":", "C", "\0", " ", "é", "md");
    fc.assert(
      fc.property(fc.array(pieces, { maxLength: 12 }), (parts) => {
        const path = parts.join("");
        expect(isListedFolderPath(path)).toBe(isFolderRelativePath(path));
      }),
      { numRuns: 20_000 },
    );
  });
});
