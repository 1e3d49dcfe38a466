import { describe, expect, it } from "vitest";
import { outlineOf } from "./outline";

describe("the outline of a note", () => {
  it("lists ATX headings outside fenced code, without marks", () => {
    const note = [
      "# **Plan** for `today`",
      "text",
      "   ## Deep ##  ",
      "    # indented code",
      "```",
      "# not a heading",
      "~~~",
      "# still code",
      "```",
      "~~~~",
      "# code in tildes",
      "~~~~",
      "###### _Six_ ~x~",
      "####### seven",
      "#nospace",
    ].join("\n");
    expect(outlineOf(note)).toEqual([
      { level: 1, text: "Plan for today", line: 1 },
      { level: 2, text: "Deep", line: 3 },
      { level: 6, text: "Six x", line: 13 },
    ]);
  });

  it("reads CRLF notes and an unclosed fence as code to the end", () => {
    expect(outlineOf("# A\r\n```\r\n# B")).toEqual([{ level: 1, text: "A", line: 1 }]);
  });
});
