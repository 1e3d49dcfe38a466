import { describe, expect, it } from "vitest";
import { fileStemOf, isUntitledStem, titleToFileStem } from "./title-stem";

describe("file stems from titles", () => {
  it.each([
    ["Plan", "Plan"],
    ['a/b\\c:d*e?f"g<h>i|j', "a-b-c-d-e-f-g-h-i-j"],
    ["tab\there\u007f", "tab-here-"],
    ["  ..hidden..  ", "hidden"],
    [" . ", "Untitled"],
    ["", "Untitled"],
    ["many   spaces\u00a0 here", "many spaces here"],
    ["x".repeat(90), "x".repeat(80)],
    ["😀".repeat(81), "😀".repeat(80)],
  ])("%j → %j", (title, stem) => {
    expect(titleToFileStem(title)).toBe(stem);
  });

  it("reads stems and app-chosen names", () => {
    expect(fileStemOf("a/Plan.v2.md")).toBe("Plan.v2");
    expect(fileStemOf(".gitignore")).toBe(".gitignore");
    expect(["Untitled", "Untitled-2", "Untitled-10"].every(isUntitledStem)).toBe(true);
    expect(["Untitled-", "Untitled 2", "untitled", "Untitled-2a"].some(isUntitledStem)).toBe(false);
  });
});
