import fc from "fast-check";
import { commonmarkLanguage, markdown } from "@codemirror/lang-markdown";
import { Autolink, MarkdownParser, Table, TaskList } from "@lezer/markdown";
import type { Tree } from "@lezer/common";
import { describe, expect, it } from "vitest";
import { markdownText } from "../docmodel/testing/markdown-arbitrary";
import { kInlinePieceChars, kInlineSectionChars, pieceEnd } from "./bounded-inline";
import { noteMarkdown } from "./markdown-language";

const notesParser = () => noteMarkdown().language.parser as MarkdownParser;
/** The same grammar without the bound, to compare with. */
const unboundedParser = () =>
  markdown({
    base: commonmarkLanguage,
    extensions: [Table, TaskList, Autolink, { remove: ["SetextHeading"] }],
    addKeymap: false,
  }).language.parser as MarkdownParser;

const countNodes = (tree: Tree, name: string) => {
  let count = 0;
  tree.iterate({ enter: (node) => void (node.name === name && count++) });
  return count;
};

describe("the notes' inline pass", () => {
  it("cuts a piece after its last line end in reach, else after a space, never inside a surrogate pair", () => {
    expect(pieceEnd("abc", 0, 10)).toBe(3);
    expect(pieceEnd("ab\ncd ef\ngh", 0, 8)).toBe(3);
    expect(pieceEnd("ab cd ef gh", 0, 7)).toBe(6);
    expect(pieceEnd("abcdefgh", 2, 4)).toBe(6);
    expect(pieceEnd("abc\u{1F600}def", 0, 4)).toBe(3);
  });

  // Each piece of the text is handed to the grammar's own inline reader: what the grammar reads
  // per key is bounded whatever a paragraph holds (before, it read the whole 400,000 characters,
  // with look-backs over all of them).
  it.each([
    ["nested brackets", "[".repeat(200_000) + "x" + "]".repeat(200_000)],
    ["links on one line", "[a](b) ".repeat(40_000)],
    ["links on many lines of one paragraph", ("[a](b) ".repeat(20) + "\n").repeat(2_000)],
    ["emphasis closers", "a* ".repeat(100_000)],
    ["a heading of brackets", "# " + "[".repeat(100_000) + "]".repeat(100_000)],
  ])("reads at most a bounded part of %s, in bounded pieces", (_name, text) => {
    const given: number[] = [];
    // The bound hands each piece to the grammar's own reader, the prototype's method it found
    // when it was made; count what that reader gets.
    const original = MarkdownParser.prototype.parseInline;
    MarkdownParser.prototype.parseInline = function (
      this: MarkdownParser,
      piece: string,
      offset: number,
    ) {
      given.push(piece.length);
      return original.call(this, piece, offset);
    };
    try {
      notesParser().parse(text);
    } finally {
      MarkdownParser.prototype.parseInline = original;
    }
    expect(given.length).toBeGreaterThan(0);
    expect(Math.max(...given)).toBeLessThanOrEqual(kInlinePieceChars);
    expect(given.reduce((sum, length) => sum + length, 0)).toBeLessThanOrEqual(kInlineSectionChars);
  });

  // A time-out here is only a net: read whole, the first of these takes minutes in Node.
  it("parses the issue's hostile notes to the end", () => {
    for (const text of [
      "[".repeat(200_000) + "x" + "]".repeat(200_000),
      "[a](b) ".repeat(40_000),
    ]) {
      const tree = notesParser().parse(text);
      expect(tree.length).toBe(text.length);
    }
  }, 60_000);

  it("reads ordinary notes exactly as the grammar does", () => {
    const bounded = notesParser();
    const whole = unboundedParser();
    fc.assert(
      fc.property(markdownText, (text) => {
        expect(bounded.parse(text).toString()).toBe(whole.parse(text).toString());
      }),
      { numRuns: 300 },
    );
  });

  it("keeps links in a long paragraph up to the section's bound, and none past it", () => {
    const link = "[a](b) ";
    const count = Math.ceil((kInlineSectionChars * 2) / link.length);
    const tree = notesParser().parse(link.repeat(count));
    const read = countNodes(tree, "Link");
    expect(read).toBeGreaterThanOrEqual(Math.floor(kInlineSectionChars / link.length) - 1);
    expect(read).toBeLessThanOrEqual(Math.ceil(kInlineSectionChars / link.length));
    // A paragraph of one piece or less is read whole.
    expect(countNodes(notesParser().parse(link.repeat(100)), "Link")).toBe(100);
  });
});
