import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { cellSourceForWrite } from "./table-cell";

describe("writing a table cell back", () => {
  it.each([
    ["plain", "plain"],
    ["\\*not emphasis\\*", "\\*not emphasis\\*"],
    ["a | b", "a \\| b"],
    ["a \\| b", "a \\| b"],
    ["two\nlines", "two lines"],
    ["ends in \\", "ends in \\"],
    ["\\\\|", "\\\\\\|"],
  ])("%j is written as %j", (cell, written) => {
    expect(cellSourceForWrite(cell)).toBe(written);
  });

  it("never doubles an escape, however often a cell is written", () => {
    fc.assert(
      fc.property(fc.string({ unit: fc.constantFrom("a", "*", "\\", "|", "_", " ", "\n") }), (cell) => {
        const once = cellSourceForWrite(cell);
        expect(cellSourceForWrite(once)).toBe(once);
      }),
    );
  });
});
