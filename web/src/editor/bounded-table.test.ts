import { commonmarkLanguage, markdown } from "@codemirror/lang-markdown";
import { Table, type MarkdownParser } from "@lezer/markdown";
import type { Tree } from "@lezer/common";
import { describe, expect, it } from "vitest";
import { kTableLineMaxChars } from "./bounded-table";
import { noteMarkdown } from "./markdown-language";

const notesParser = () => noteMarkdown().language.parser as MarkdownParser;
const unboundedParser = () =>
  markdown({ base: commonmarkLanguage, extensions: [Table], addKeymap: false }).language
    .parser as MarkdownParser;

const names = (tree: Tree) => {
  const seen: string[] = [];
  tree.iterate({ enter: (node) => void seen.push(node.name) });
  return seen;
};

describe("the notes' tables", () => {
  const long = "a".repeat(kTableLineMaxChars) + " | b";

  it.each([
    ["a table", "| a | b |\n| - | - |\n| 1 | 2 |\n"],
    ["a paragraph, then a table", "text\n| a | b |\n| - | - |\n"],
    ["a row at the bound", `| ${"a".repeat(kTableLineMaxChars - 10)} | b |\n| - | - |\n`],
  ])("reads %s as the grammar does", (_name, text) => {
    expect(notesParser().parse(text).toString()).toBe(unboundedParser().parse(text).toString());
    expect(names(notesParser().parse(text))).toContain("Table");
  });

  // Testing for a table read the whole line on every key; past the bound a line is a paragraph.
  it.each([
    ["starts", `${long}\n| - | - |\n`],
    ["continues a paragraph with", `text\n${long}\n| - | - |\n`],
  ])("never lets a line over the bound start a table: a line that %s one", (_name, text) => {
    expect(names(unboundedParser().parse(text))).toContain("Table");
    const tree = notesParser().parse(text);
    expect(names(tree)).not.toContain("Table");
    expect(names(tree)).toContain("Paragraph");
    expect(tree.length).toBe(text.length);
  });
});
