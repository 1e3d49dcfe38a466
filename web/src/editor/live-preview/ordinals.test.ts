import { describe, expect, it } from "vitest";
import { letterOrdinal, numberedMarkText, romanOrdinal } from "./ordinals";

describe("numbered marks by depth", () => {
  it.each([
    [1, "a"],
    [2, "b"],
    [26, "z"],
    [27, "aa"],
    [28, "ab"],
    [52, "az"],
    [53, "ba"],
    [702, "zz"],
    [703, "aaa"],
  ])("%i in letters is %s", (n, text) => expect(letterOrdinal(n)).toBe(text));

  it.each([
    [1, "i"],
    [4, "iv"],
    [9, "ix"],
    [14, "xiv"],
    [40, "xl"],
    [90, "xc"],
    [400, "cd"],
    [1994, "mcmxciv"],
    [3999, "mmmcmxcix"],
  ])("%i in Roman numerals is %s", (n, text) => expect(romanOrdinal(n)).toBe(text));

  it.each([
    ["3.", 1, null],
    ["3.", 2, "c."],
    ["3)", 3, "iii)"],
    ["3.", 4, null],
    ["27.", 5, "aa."],
    ["4)", 6, "iv)"],
    ["0.", 2, null],
    ["-", 2, null],
  ])("%s at depth %i is drawn %j", (mark, depth, drawn) =>
    expect(numberedMarkText(mark, depth)).toBe(drawn),
  );
});
