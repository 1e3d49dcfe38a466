import { describe, expect, it } from "vitest";
import { clampTableSize, insertTable, kTableLimits, tableMarkdown } from "./table";
import { show, stateOf } from "./testing/notation";

describe("Insert Table", () => {
  it.each([
    [1, 2, "| Col 1 |\n| --- |\n|    |\n"],
    [2, 2, "| Col 1 | Col 2 |\n| --- | --- |\n|    |    |\n"],
    [3, 4, "| Col 1 | Col 2 | Col 3 |\n| --- | --- | --- |\n" + "|    |    |    |\n".repeat(3)],
  ])("%i columns and %i rows", (columns, rows, text) => {
    expect(tableMarkdown(columns, rows)).toBe(text);
  });

  it("builds 12 × 60 as a header, a delimiter and 59 body rows of 12 cells", () => {
    const lines = tableMarkdown(12, 60).split("\n");
    expect(lines.pop()).toBe("");
    expect(lines).toHaveLength(61);
    expect(lines[0]).toBe(
      `| ${Array.from({ length: 12 }, (_, i) => `Col ${i + 1}`).join(" | ")} |`,
    );
    expect(new Set(lines.slice(2))).toEqual(new Set([`|${"    |".repeat(12)}`]));
  });

  it.each([
    ["abc", kTableLimits.columns, 1],
    ["", kTableLimits.columns, 1],
    ["0", kTableLimits.columns, 1],
    ["13", kTableLimits.columns, 12],
    [" 7 ", kTableLimits.columns, 7],
    ["abc", kTableLimits.rows, 2],
    ["1", kTableLimits.rows, 2],
    ["999", kTableLimits.rows, 60],
    ["-4", kTableLimits.rows, 2],
  ] as const)("clamps %j into its range", (typed, limits, value) => {
    expect(clampTableSize(typed, limits)).toBe(value);
  });

  it.each([
    ["intro^", "intro\n\n| Col 1 |\n| --- |\n|    |\n^"],
    ["^", "\n| Col 1 |\n| --- |\n|    |\n^"],
    ["«one\ntw»o\nthree", "one\ntwo\n\n| Col 1 |\n| --- |\n|    |\n^\nthree"],
  ])("inserts after the line of the selection's end: %j", (before, after) => {
    const state = stateOf(before);
    expect(show(state.update(insertTable(state, 1, 2)).state)).toBe(after);
  });
});
