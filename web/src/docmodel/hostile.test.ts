import { expect, test } from "vitest";
import { fromMarkdown } from "./block-reader";
import { toMarkdown } from "./block-writer";
import { kMaxDepth } from "./limits";
import { kHostileInputs } from "./testing/hostile";
import { inlineText } from "./testing/shapes";
import type { Block } from "./types";

function depthOf(blocks: readonly Block[]): number {
  let deepest = 0;
  let level: readonly Block[] = blocks;
  while (level.length > 0) {
    deepest++;
    level = level.flatMap((b) => b.children ?? []);
  }
  return deepest;
}

// Times are the benchmark's business; here the inputs must read and write without throwing, nest
// no deeper than the bound, and keep their characters.
test.each(Object.entries(kHostileInputs))("%s reads and writes", (_name, make) => {
  const input = make(1);
  const doc = fromMarkdown(input);
  expect(depthOf(doc.blocks)).toBeLessThanOrEqual(kMaxDepth + 1);
  const out = toMarkdown(doc);
  expect(toMarkdown(fromMarkdown(out))).toBe(out);
});

test("quote lines past the bound are paragraph text with every marker kept", () => {
  // Line k opens k + 1 levels; each level takes one line as its text.
  const lines = Array.from({ length: 150 }, (_, k) => ">".repeat(k + 1) + " l" + k);
  let level = fromMarkdown(lines.join("\n")).blocks;
  for (let d = 0; d < kMaxDepth; d++) {
    expect(level[0]).toMatchObject({ type: "quote", content: [{ type: "text", text: "l" + d }] });
    level = level[0]!.children!;
  }
  expect(level).toHaveLength(1);
  expect(level[0]!.type).toBe("paragraph");
  const rest = lines.slice(kMaxDepth).map((line) => line.slice(kMaxDepth));
  expect(inlineText(level[0]!.content)).toBe(rest.join(" "));
});

test("the writer copes with documents deeper than the bound", () => {
  let deep: Block = { id: "x", type: "paragraph", content: [{ type: "text", text: "leaf" }] };
  for (let k = 0; k < 1_000; k++)
    deep = {
      id: `q${k}`,
      type: k % 2 ? "quote" : "bulletListItem",
      content: [{ type: "text", text: `t${k}` }],
      children: [deep],
    };
  const out = toMarkdown({ version: 1, blocks: [deep] });
  expect(out).toContain("leaf");
  expect(out).toContain("t0");
  expect(out).toContain("t999");
  // Past the bound blocks follow one another: the size grows with the blocks, not their depth.
  expect(out.length).toBeLessThan(1_000 * 500);
  expect(toMarkdown(fromMarkdown(out))).toBe(
    toMarkdown(fromMarkdown(toMarkdown(fromMarkdown(out)))),
  );
});
