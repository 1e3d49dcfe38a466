import { describe, expect, it } from "vitest";
import {
  addColumn,
  addRow,
  deleteLastColumn,
  deleteLastRow,
  deleteRows,
  escapeCellText,
  parseTable,
  setCellText,
  tableMarkdown,
  type TableModel,
} from "./table-model";

const texts = (model: TableModel) => [
  model.header.map((c) => c.text),
  ...model.rows.map((r) => r.map((c) => c.text)),
];

/** One edit cycle: a character typed into the cell and taken out again, and the table written back. */
const editCycle = (source: string, row: number, column: number, typed = "") => {
  const model = parseTable(source);
  const cell = row === 0 ? model.header[column]! : model.rows[row - 1]![column]!;
  const touched = setCellText(model, row, column, cell.text + "!");
  return tableMarkdown(setCellText(touched, row, column, cell.text + typed));
};

describe("table text", () => {
  it.each([
    {
      name: "escaped pipe shown plain and written escaped",
      source: "| a \\| b | c |\n| --- | --- |\n| 1 | 2 |",
      shown: [
        ["a | b", "c"],
        ["1", "2"],
      ],
      edit: [0, 0] as const,
      written: "| a \\| b | c |\n| --- | --- |\n| 1 | 2 |",
    },
    {
      name: "escaped backslash shown single, an unedited \\\\ kept",
      source: "| x\\\\ | \\\\y |\n|---|---|\n| 1 | 2 |",
      shown: [
        ["x\\", "\\y"],
        ["1", "2"],
      ],
      edit: [1, 0] as const,
      written: "| x\\\\ | \\\\y |\n| --- | --- |\n| 1 | 2 |",
    },
    {
      name: "\\* kept whether edited or not",
      source: "| \\*a\\* | \\*b\\* |\n|---|---|\n| 1 | 2 |",
      shown: [
        ["\\*a\\*", "\\*b\\*"],
        ["1", "2"],
      ],
      edit: [0, 0] as const,
      written: "| \\*a\\* | \\*b\\* |\n| --- | --- |\n| 1 | 2 |",
    },
    {
      name: "alignments read and written",
      source: "| l | c | r | n |\n|:--|:-:|--:|---|\n| 1 | 2 | 3 | 4 |",
      shown: [
        ["l", "c", "r", "n"],
        ["1", "2", "3", "4"],
      ],
      edit: [1, 1] as const,
      written: "| l | c | r | n |\n| :--- | :---: | ---: | --- |\n| 1 | 2 | 3 | 4 |",
    },
    {
      name: "ragged rows padded, blank lines skipped, cells past the header kept",
      source: "| a | b | c |\n|---|---|---|\n| 1 |\n\n| 1 | 2 | 3 | 4 |",
      shown: [["a", "b", "c"], ["1"], ["1", "2", "3", "4"]],
      edit: [1, 0] as const,
      written: "| a | b | c |\n| --- | --- | --- |\n| 1 |  |  |\n| 1 | 2 | 3 | 4 |",
    },
    {
      name: "rows without outer pipes",
      source: "a | b\n--|--\n1 | 2",
      shown: [
        ["a", "b"],
        ["1", "2"],
      ],
      edit: [1, 1] as const,
      written: "| a | b |\n| --- | --- |\n| 1 | 2 |",
    },
  ])("$name", ({ source, shown, edit, written }) => {
    expect(texts(parseTable(source))).toEqual(shown);
    expect(editCycle(source, edit[0], edit[1])).toBe(written);
  });

  it.each([
    ["a | b", "a \\| b"],
    ["ends in \\", "ends in \\\\"],
    ["\\|", "\\\\\\|"],
    ["\\\\", "\\\\\\\\"],
    ["a\\b", "a\\b"],
    ["\\*", "\\*"],
    ["two\n  lines\r\nthree", "two lines three"],
    ["  padded  ", "padded"],
  ])("an edited cell %j is written %j", (typed, written) => {
    expect(escapeCellText(typed)).toBe(written);
  });

  it("reads back what was typed into a cell, for every edited text", () => {
    for (const typed of ["a | b", "x\\", "\\|", "\\\\", "a\\b", "\\*", "|", "\\"]) {
      const model = setCellText(parseTable("| h |\n|---|\n| 1 |"), 1, 0, typed);
      expect(parseTable(tableMarkdown(model)).rows[0]![0]!.text).toBe(typed);
    }
  });

  it("keeps one lone backslash through five edit cycles of its own cell and of another", () => {
    let source = "| a \\ b | c\\ |\n|---|---|\n| 1 | 2 |";
    for (let cycle = 0; cycle < 5; cycle++) {
      source = editCycle(source, 0, 0);
      source = editCycle(source, 0, 1);
      source = editCycle(source, 1, 0, "");
    }
    expect(texts(parseTable(source))[0]).toEqual(["a \\ b", "c\\"]);
    expect(source.split("\n")[0]).toBe("| a \\ b | c\\\\ |");
  });

  it("joins a multi-line cell into one line", () => {
    const model = setCellText(parseTable("| h |\n|---|\n| 1 |"), 1, 0, "first\nsecond");
    expect(tableMarkdown(model)).toBe("| h |\n| --- |\n| first second |");
  });

  it("adds and deletes rows and columns, never the last one", () => {
    const model = parseTable("| a | b |\n|:-:|---|\n| 1 | 2 |");
    expect(tableMarkdown(addRow(model))).toBe("| a | b |\n| :---: | --- |\n| 1 | 2 |\n|  |  |");
    expect(tableMarkdown(addColumn(model))).toBe(
      "| a | b |  |\n| :---: | --- | --- |\n| 1 | 2 |  |",
    );
    expect(tableMarkdown(deleteLastColumn(model))).toBe("| a |\n| :---: |\n| 1 |");
    expect(deleteLastRow(model)).toBe(model);
    expect(deleteLastColumn(deleteLastColumn(model))).toEqual(deleteLastColumn(model));
    const three = addRow(addRow(model));
    expect(tableMarkdown(deleteRows(three, [1, 3]))).toBe("| a | b |\n| :---: | --- |\n|  |  |");
    expect(tableMarkdown(deleteRows(model, [1]))).toBe("| a | b |\n| :---: | --- |\n|  |  |");
  });
});

describe("a cell's drawn pieces", () => {
  it("formats the simple marks and keeps only safe link addresses", async () => {
    const { cellPieces } = await import("./cell-inline");
    expect(
      cellPieces(
        "**b** *i* `c` ~~s~~ [ok](https://x.test) [bad](javascript:alert(1)) [rel](notes/a.md) <img src=x onerror=alert(1)>",
      ),
    ).toEqual([
      { kind: "strong", text: "b" },
      { kind: "text", text: " " },
      { kind: "em", text: "i" },
      { kind: "text", text: " " },
      { kind: "code", text: "c" },
      { kind: "text", text: " " },
      { kind: "strike", text: "s" },
      { kind: "text", text: " " },
      { kind: "link", text: "ok", target: "https://x.test", href: "https://x.test" },
      { kind: "text", text: " " },
      { kind: "link", text: "bad", target: "javascript:alert(1)", href: null },
      { kind: "text", text: " " },
      { kind: "link", text: "rel", target: "notes/a.md", href: "notes/a.md" },
      { kind: "text", text: " <img src=x onerror=alert(1)>" },
    ]);
  });

  it.each([
    [
      "balanced parentheses",
      "[A](https://en.example/wiki/A_(b))",
      "https://en.example/wiki/A_(b)",
      "",
    ],
    [
      "nested pairs and text after",
      "[A](https://x.example/a_(b_(c))) next",
      "https://x.example/a_(b_(c))",
      " next",
    ],
    [
      "an escaped parenthesis",
      "[A](https://x.example/a\\)b) next",
      "https://x.example/a\\)b",
      " next",
    ],
    ["angle brackets with a space", "[A](<https://x.example/a b>)", "https://x.example/a b", ""],
    ["a title", '[A](https://x.example/a_(b) "T")', "https://x.example/a_(b)", ""],
  ])("draws a link whose target holds %s as one link", async (_name, text, target, rest) => {
    const { cellPieces } = await import("./cell-inline");
    expect(cellPieces(text)).toEqual([
      { kind: "link", text: "A", target, href: target },
      ...(rest ? [{ kind: "text", text: rest }] : []),
    ]);
  });

  it("leaves an unbalanced target as text", async () => {
    const { cellPieces } = await import("./cell-inline");
    expect(cellPieces("[A](https://x.example/a_(b)")).toEqual([
      { kind: "text", text: "[A](https://x.example/a_(b)" },
    ]);
  });
});
