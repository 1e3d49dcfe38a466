import fc from "fast-check";
import { describe, expect, it } from "vitest";
import type { EditorBlock, EditorText } from "./editor-types";
import { createRawWriter, loadNote } from "./raw-writer";

const kFixture = [
  "---",
  "title: Plan",
  "tags: work",
  "---",
  "# Weekly plan",
  "",
  ">   [!ORVANE-SUMMARY]   The week  in short",
  "> two items left",
  "",
  "> [!orvane-key-points]",
  ">  - first point",
  "",
  "Some *italic* words and a [link](https://example.com).",
  "",
  "3. third",
  "4. fourth",
  "",
  "| Left | Right |",
  "|:-----|------:|",
  "| a    |     b |",
  "",
  '<div align="center">HTML line</div>',
  "",
  "![Diagram](https://example.com/d.png) <!-- keep:img1 -->",
  "",
  "Closing paragraph.",
  "",
].join("\n");

/** The editor's document as the library would hold it right after load. */
const opened = (markdown: string) => {
  const loaded = loadNote(markdown);
  const blocks: EditorBlock[] = structuredClone(loaded.blocks);
  return { loaded, blocks, writer: createRawWriter(loaded, structuredClone(blocks)) };
};

const setText = (block: EditorBlock, text: string) => {
  block.content = [{ type: "text", text, styles: {} }];
};

const changedLines = (before: string, after: string) => {
  const a = before.split("\n");
  const b = after.split("\n");
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head++;
  let tail = 0;
  while (
    tail < a.length - head &&
    tail < b.length - head &&
    a[a.length - 1 - tail] === b[b.length - 1 - tail]
  )
    tail++;
  return { from: head, toBefore: a.length - tail, toAfter: b.length - tail };
};

describe("writing the block editor's document", () => {
  it("writes a note opened without edits back byte for byte, markers included", () => {
    for (const text of [
      kFixture,
      kFixture.replace(/\n$/, ""),
      "",
      "one\r\ntwo\r\n",
      "a \uE200x\uE201 marked\n\n\n\nb\n\n\n",
    ]) {
      const { writer, blocks } = opened(text);
      expect(writer.write(blocks).markdown).toBe(text.replace(/\r\n/g, "\n"));
    }
  });

  it("recognises the editor's unchanged block objects without mapping them again", () => {
    const loaded = loadNote(kFixture);
    const blocks = structuredClone(loaded.blocks);
    const writer = createRawWriter(loaded, blocks);
    expect(writer.write(blocks).markdown).toBe(kFixture);
    // The editor replaces a changed block's object and keeps the others.
    const at = blocks.findIndex((block) => block.type === "numberedListItem");
    const next = [...blocks];
    next[at] = { ...blocks[at]!, content: [{ type: "text", text: "third!" }] };
    expect(writer.write(next).markdown).toBe(kFixture.replace("3. third\n", "3. third!\n"));
  });

  it("answers where each top-level block starts in what it wrote, edited or not", () => {
    const { writer, blocks } = opened(kFixture);
    const starts = (written: ReturnType<typeof writer.write>) =>
      written.doc.blocks.map((block) => {
        const at = written.offsetOf(block.id);
        return at === null ? "" : written.markdown.slice(at, at + 12);
      });
    const unchanged = starts(writer.write(blocks));
    expect(unchanged).toContain("Closing para");
    expect(unchanged).toContain("3. third\n4. ");
    expect(unchanged).toContain("# Weekly pla");
    const at = blocks.findIndex((block) => block.type === "numberedListItem");
    const next = [...blocks];
    next[at] = { ...blocks[at]!, content: [{ type: "text", text: "third!" }] };
    const edited = writer.write(next);
    expect(starts(edited)).toContain("3. third!\n4.");
    expect(starts(edited)).toContain("Closing para");
    expect(edited.offsetOf("no such block")).toBeNull();
  });

  it("changes only the lines of the one paragraph edited", () => {
    const { writer, blocks } = opened(kFixture);
    const paragraph = blocks.find(
      (block) => block.type === "paragraph" && JSON.stringify(block.content).includes("italic"),
    )!;
    setText(paragraph, "Rewritten words.");
    const out = writer.write(blocks).markdown;
    expect(out).toBe(
      kFixture.replace(
        "Some *italic* words and a [link](https://example.com).",
        "Rewritten words.",
      ),
    );
  });

  it("writes an edited result callout with its lower-case marker and keeps the other as typed", () => {
    const { writer, blocks } = opened(kFixture);
    const callout = blocks.find((block) => block.type === "callout")!;
    setText(callout, "New summary");
    const out = writer.write(blocks).markdown;
    expect(out).toContain("> [!orvane-summary] New summary\n");
    expect(out).toContain("> [!orvane-key-points]\n>  - first point\n");
    const span = changedLines(kFixture, out);
    // Lines 6 and 7 are the callout's own.
    expect([span.from >= 6, span.toBefore <= 8]).toEqual([true, true]);
  });

  it("keeps an edited list item's own number", () => {
    const { writer, blocks } = opened(kFixture);
    const item = blocks.find((block) => block.type === "numberedListItem")!;
    setText(item, "third, edited");
    expect(writer.write(blocks).markdown).toContain("\n3. third, edited\n4. fourth\n");
  });

  it("writes edited front matter between its own lines with no blank line added", () => {
    const { writer, blocks } = opened(kFixture);
    setText(blocks[1]!, "title: Other");
    const out = writer.write(blocks).markdown;
    expect(out.startsWith("---\ntitle: Other\n---\n# Weekly plan\n")).toBe(true);
    expect(out.slice(out.indexOf("# Weekly plan"))).toBe(
      kFixture.slice(kFixture.indexOf("# Weekly plan")),
    );
  });

  it("writes a new block with blank lines around it and a removed one with its separator", () => {
    const { writer, blocks } = opened("a\n\nb\n\nc\n");
    blocks.splice(1, 1);
    expect(writer.write(blocks).markdown).toBe("a\n\nc\n");
    const second = opened("a\n\nb\n");
    second.blocks.splice(1, 0, {
      id: "new1",
      type: "heading",
      props: { level: 2 },
      content: [{ type: "text", text: "Mid" }],
    });
    expect(second.writer.write(second.blocks).markdown).toBe("a\n\n## Mid\n\nb\n");
  });

  it("changes bytes only inside the edited block's lines, over random notes and edits", () => {
    const line = fc.constantFrom(
      "# Title",
      "plain words",
      "*italic* and **bold**",
      "- item",
      "  - nested",
      "1. one",
      "> quote",
      "> [!tip] hint",
      "```",
      "code",
      "| a | b |",
      "|---|---|",
      "---",
      "",
      "",
      "<!-- keep:k1 -->",
      "![x](u) <!-- keep:m1 -->",
      "$$",
    );
    fc.assert(
      fc.property(fc.array(line, { minLength: 1, maxLength: 30 }), fc.nat(), (lines, pick) => {
        const text = lines.join("\n") + "\n";
        const { loaded, writer, blocks } = opened(text);
        const editable = blocks
          .map((block, index) => ({ block, index }))
          .filter(({ block }) => Array.isArray(block.content) && block.type !== "codeBlock");
        if (editable.length === 0 || loaded.spans.length !== blocks.length) return;
        const { block, index } = editable[pick % editable.length]!;
        const content = block.content as EditorText[];
        block.content = [...content, { type: "text", text: " zq" }];
        const out = writer.write(blocks).markdown;
        let span = loaded.spans[index]!;
        // Leading front matter is one unit: an edit inside it may rewrite all of it.
        const close = lines[0] === "---" ? lines.indexOf("---", 1) : -1;
        if (close > 0 && span.to <= close + 1) span = { from: 0, to: close + 1 };
        const changed = changedLines(text, out);
        // Every changed line lies in the edited block's own lines.
        expect(changed.from).toBeGreaterThanOrEqual(span.from);
        expect(changed.toBefore).toBeLessThanOrEqual(span.to);
      }),
      { numRuns: 300 },
    );
  });
});
