// The Markdown grammar's tables, bounded by line length. To learn whether a paragraph starts a
// table, the grammar looks through its whole first line for a "|", and through every further
// line of a paragraph for one: in a line of a few hundred thousand characters that was a
// millisecond or more on every key, however little of the line was typed into. A line longer
// than `kTableLineMaxChars` (the bound past which the inline pass reads nothing either) never
// starts or continues a table here; its text is still a paragraph, and the text is never touched.

import { Table, type BlockParser, type MarkdownConfig } from "@lezer/markdown";
import { kInlineSectionChars } from "./bounded-inline";

export const kTableLineMaxChars = kInlineSectionChars;

const bounded = (parser: BlockParser): BlockParser => ({
  ...parser,
  leaf: (cx, leaf) =>
    leaf.content.length > kTableLineMaxChars ? null : (parser.leaf?.(cx, leaf) ?? null),
  endLeaf: (cx, line, leaf) =>
    line.text.length <= kTableLineMaxChars && (parser.endLeaf?.(cx, line, leaf) ?? false),
});

export const BoundedTable: MarkdownConfig = {
  ...Table,
  parseBlock: (Table.parseBlock ?? []).map(bounded),
};
