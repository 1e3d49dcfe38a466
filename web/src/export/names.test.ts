import { describe, expect, it } from "vitest";
import { baseName, defaultSavePath, slug, UniqueNames, withExtension } from "./names";

const emoji = "😀"; // two UTF-16 units

describe("slug", () => {
  it.each([
    ["CON", "CON-"],
    ["con", "con-"],
    ["Lpt9", "Lpt9-"],
    ["COM10", "COM10"],
    ["CON.", "CON-"],
    ["Cafe\u0301 notes", "Café-notes"],
    ["a - b -- c", "a-b-c"],
    ['a/b\\c:d*e?f"g<h>i|j', "a-b-c-d-e-f-g-h-i-j"],
    ["tab\tand\nnewline\u007f", "tab-and-newline"],
    ["trailing dots...", "trailing-dots"],
    ["ends with - . -", "ends-with"],
    ["  ", "untitled"],
    ["...", "untitled"],
    ["", "untitled"],
    ["x".repeat(79) + emoji, "x".repeat(79)],
    ["x".repeat(78) + emoji, "x".repeat(78) + emoji],
    ["x".repeat(79) + "-" + "y", "x".repeat(79)],
    ["lone \uD800 surrogate", "lone-\uFFFD-surrogate"],
  ])("%j → %j", (input, expected) => {
    const out = slug(input);
    expect(out).toBe(expected);
    expect(out.length).toBeLessThanOrEqual(81);
    expect(out).not.toMatch(
      /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/,
    );
  });
});

describe("unique names", () => {
  it("gives the plain slug, then the id's first 6 characters, then a counter", () => {
    const names = new UniqueNames();
    expect(names.take("Plan", "abcdefgh", "md")).toEqual({ ok: true, name: "Plan.md" });
    expect(names.take("plan", "zy:x-wvuts", "md")).toEqual({ ok: true, name: "plan-zyxwvu.md" });
    expect(names.take("PLAN", "zyxwvu99", "md")).toEqual({ ok: true, name: "PLAN-zyxwvu-2.md" });
    expect(names.take("Plan", "", "md")).toEqual({ ok: true, name: "Plan-2.md" });
    expect(names.take("Plan", "", "md")).toEqual({ ok: true, name: "Plan-3.md" });
    expect(names.take("Plan", "abcdefgh", "txt")).toEqual({ ok: true, name: "Plan.txt" });
  });

  it("fails once every counter is taken", () => {
    const names = new UniqueNames();
    names.take("a", "", "md");
    for (let k = 2; k <= 9999; k++) expect(names.take("a", "", "md").ok).toBe(true);
    expect(names.take("a", "", "md")).toEqual({
      ok: false,
      error: 'could not find a free file name for "a"',
    });
  });
});

describe("save dialog paths", () => {
  it.each([
    [
      "a folder note in a sub-folder",
      "# Other title",
      { folder: "/home/u/Notes", relativePath: "Work/Plan.md" },
      "md",
      "/home/u/Notes/Work/Plan.md",
    ],
    [
      "a folder note at the root",
      "x",
      { folder: "/home/u/Notes/", relativePath: "Plan.md" },
      "pdf",
      "/home/u/Notes/Plan.pdf",
    ],
    ["a note outside folders", "# Trip: Lisbon?\nbody", null, "docx", "Trip Lisbon.docx"],
    ["nothing left of the title", '# ***:?"', null, "md", "orvane4.md"],
    [
      "a file name of forbidden characters",
      "",
      { folder: "/n", relativePath: "a/:?.md" },
      "md",
      "/n/a/orvane4.md",
    ],
  ])("%s", (_, text, location, extension, expected) => {
    expect(defaultSavePath(text, extension, location)).toBe(expected);
  });

  it.each([
    ["/home/u/notes", "md", "/home/u/notes.md"],
    ["/home/u/notes.MD", "md", "/home/u/notes.MD"],
    ["/home/u/notes.md.txt", "md", "/home/u/notes.md.txt.md"],
    ["/home/u/report.Docx", "docx", "/home/u/report.Docx"],
  ])("%s with %s → %s", (path, extension, expected) => {
    expect(withExtension(path, extension)).toBe(expected);
  });

  it("takes the base name from the title without file-name characters", () => {
    expect(baseName("# A/B: C*D?\n")).toBe("AB CD");
    expect(baseName("x".repeat(3000))).toBe("x".repeat(80));
  });
});
