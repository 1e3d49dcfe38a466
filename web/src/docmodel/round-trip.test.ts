import fc from "fast-check";
import { expect, test } from "vitest";
import { fromMarkdown } from "./block-reader";
import { toMarkdown } from "./block-writer";
import { readInline, readInlineWith } from "./inline-reader";
import { isKeepType } from "./keep-markers";
import { buildBenchNote } from "./testing/bench-note";
import { inlineText, markdownText } from "./testing/markdown-arbitrary";
import { RescanClosers } from "./testing/rescan-closers";
import type { Block } from "./types";

// One seed, so a run in CI checks the same cases every time; set FC_SEED (and FC_RUNS) to explore.
const kSeed = Number(process.env.FC_SEED ?? 20261216);
const runs = (count: number) => ({ seed: kSeed, numRuns: Number(process.env.FC_RUNS ?? count) });

/**
 * Blocks as the round trip promises to keep them: reader-made ids are renumbered, so only
 * keep-marked blocks' ids count. (The other documented losses concern blocks the reader never
 * makes: colours, alignment, widths, numbered starts, captions and column contents.)
 */
function comparable(blocks: readonly Block[]): unknown[] {
  return blocks.map((block) => ({
    ...block,
    id: isKeepType(block.type) ? block.id : undefined,
    children: block.children ? comparable(block.children) : undefined,
  }));
}

test("reader-made blocks written and read again are the same blocks", () => {
  fc.assert(
    fc.property(markdownText, (markdown) => {
      const blocks = fromMarkdown(markdown).blocks;
      expect(comparable(fromMarkdown(toMarkdown({ version: 1, blocks })).blocks)).toEqual(
        comparable(blocks),
      );
    }),
    runs(3000),
  );
}, 60_000);

test("text read and written once is a fixed point", () => {
  fc.assert(
    fc.property(markdownText, (markdown) => {
      const once = toMarkdown(fromMarkdown(markdown));
      expect(toMarkdown(fromMarkdown(once))).toBe(once);
    }),
    runs(3000),
  );
}, 60_000);

test("the benchmark note is a fixed point after one round trip, and keeps its blocks", () => {
  const note = buildBenchNote(process.cwd());
  expect(note.length).toBeGreaterThan(1_000_000);
  const doc = fromMarkdown(note);
  const once = toMarkdown(doc);
  const again = fromMarkdown(once);
  expect(toMarkdown(again)).toBe(once);
  expect(comparable(again.blocks)).toEqual(comparable(doc.blocks));
}, 60_000);

test("the closer tables answer what a plain rescan answers", () => {
  fc.assert(
    fc.property(inlineText, (text) => {
      expect(readInline(text)).toEqual(readInlineWith(new RescanClosers(text)));
    }),
    runs(5000),
  );
}, 60_000);

// Cases the properties once found, kept so they stay fixed whatever the seed.
test.each([
  "~~~``",
  "````~`",
  "![\n](\n[t](<a b>))",
  "> [!NOTE] a <u></u>",
  "\t____",
  "*a\n``__``\n**",
  "[[`\n]`](\n)",
  "[\n](`)[t](<a b>)\na```",
  "[[object:o\\|x]](\n[f](attachment://y) <!-- keep:m2 kind:video -->\\)",
])("round trip holds for %j", (markdown) => {
  const doc = fromMarkdown(markdown);
  const once = toMarkdown(doc);
  expect(toMarkdown(fromMarkdown(once))).toBe(once);
  expect(comparable(fromMarkdown(once).blocks)).toEqual(comparable(doc.blocks));
});
