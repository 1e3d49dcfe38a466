import fc from "fast-check";
import { describe, expect, it } from "vitest";
import type { EditorBlock } from "./editor-types";
import { createRawWriter, loadNote, readNote } from "./raw-writer";
import {
  completeFirstPart,
  firstPartEnd,
  joinSegments,
  segmentOffset,
  splitFirstPart,
  splitNote,
  type NoteSegment,
} from "./segments";

const kSmall = { chars: 200, blocks: 8 };
const kBudget = { chars: 120, blocks: 4 };

/** Sections of a heading, a paragraph, a two-item list, a table and code; front matter first. */
function note(sections: number): string {
  const parts = ["---", "title: Big", "", "tags: x", "---", "# Title line", ""];
  for (let i = 0; i < sections; i++) {
    parts.push(
      `## Section ${i}`,
      "",
      `Paragraph ${i} with *italic* words.`,
      "",
      `3. item ${i}.1`,
      `4. item ${i}.2`,
      "",
      "| a | b |",
      "|:--|--:|",
      `| ${i} | x |`,
      "",
      "```js",
      `const v${i} = ${i};`,
      "```",
      "",
    );
  }
  return parts.join("\n");
}

/** Each segment's editor, opened from its own note, with its writer. */
const opened = (segment: NoteSegment) => {
  const own = segment.note();
  const blocks: EditorBlock[] = structuredClone(own.blocks);
  return { own, blocks, writer: createRawWriter(own, structuredClone(blocks)) };
};

const setText = (block: EditorBlock, text: string) => {
  block.content = [{ type: "text", text, styles: {} }];
};

describe("a large note in segments", () => {
  it("keeps a small note whole, the note exactly as loaded", () => {
    const text = note(1);
    const segments = splitNote(readNote(text));
    expect(segments).toHaveLength(1);
    expect(segments[0]!.note()).toEqual(loadNote(text));
  });

  it("cuts only between top-level blocks at blank lines, front matter in the first segment, and joins back byte for byte", () => {
    for (const text of [note(12), note(12).replace(/\n$/, ""), note(12) + "\n\n\n"]) {
      const read = readNote(text);
      const segments = splitNote(read, kSmall, kBudget);
      expect(segments.length).toBeGreaterThan(5);
      // Contiguous, every block once.
      expect(segments[0]!.first).toBe(0);
      segments.forEach((segment, index) => {
        if (index > 0) expect(segment.first).toBe(segments[index - 1]!.end);
        if (index > 0) expect(segment.startLine).toBeGreaterThan(segments[index - 1]!.endLine);
      });
      expect(segments.at(-1)!.end).toBe(read.doc.blocks.length);
      expect(segments[0]!.endLine).toBeGreaterThan(4);
      expect(
        joinSegments(
          read,
          segments,
          segments.map(() => null),
        ),
      ).toBe(read.lines.join("\n"));
      // Every segment opened and written without edits gives the same text.
      const texts = segments.map((segment) => {
        const { writer, blocks } = opened(segment);
        return writer.write(blocks).markdown;
      });
      expect(joinSegments(read, segments, texts)).toBe(read.lines.join("\n"));
    }
  });

  it("an edit in one segment changes only its block's lines", () => {
    const text = note(12);
    const read = readNote(text);
    const segments = splitNote(read, kSmall, kBudget);
    fc.assert(
      fc.property(fc.nat(segments.length - 1), fc.nat(50), (which, pick) => {
        const segment = segments[which]!;
        const { own, blocks, writer } = opened(segment);
        // Front matter is written as one unit when edited; other blocks alone.
        const at = blocks.findIndex(
          (block, index) =>
            index >= pick % blocks.length &&
            block.type === "paragraph" &&
            segment.startLine + own.spans[index]!.from > 4,
        );
        fc.pre(at >= 0);
        setText(blocks[at]!, "Edited words");
        const texts: (string | null)[] = segments.map(() => null);
        texts[which] = writer.write(blocks).markdown;
        const after = joinSegments(read, segments, texts).split("\n");
        const before = read.lines;
        const span = own.spans[at]!;
        const from = segment.startLine + span.from;
        expect(after.slice(0, from)).toEqual(before.slice(0, from));
        expect(after[from]).toBe("Edited words");
        expect(after.slice(from + 1)).toEqual(before.slice(segment.startLine + span.to));
      }),
      { numRuns: 40 },
    );
  });

  it("a block added at a segment's end lands before the next segment; an emptied segment leaves no gap", () => {
    const text = note(12);
    const read = readNote(text);
    const segments = splitNote(read, kSmall, kBudget);
    const texts: (string | null)[] = segments.map(() => null);
    const first = opened(segments[1]!);
    first.blocks.push({
      id: "new",
      type: "paragraph",
      content: [{ type: "text", text: "Added", styles: {} }],
    });
    texts[1] = first.writer.write(first.blocks).markdown;
    const emptied = opened(segments[3]!);
    texts[3] = emptied.writer.write([{ id: "e", type: "paragraph", content: [] }]).markdown;
    const out = joinSegments(read, segments, texts);
    const seg = (k: number) =>
      read.lines.slice(segments[k]!.startLine, segments[k]!.endLine).join("\n");
    expect(out).toContain(`${seg(1)}\n\nAdded\n\n${seg(2)}\n\n${seg(4)}`);
    expect(out).not.toContain(seg(3));
    expect(out.startsWith(seg(0))).toBe(true);
    // The last segment emptied: the note still ends with a line end.
    const tail: (string | null)[] = segments.map(() => null);
    tail[segments.length - 1] = "";
    expect(joinSegments(read, segments, tail)).toBe(
      read.lines.slice(0, segments.at(-2)!.endLine).join("\n") + "\n",
    );
  });

  it("knows each segment's offset, text, headings and block ids", () => {
    const text = note(12);
    const read = readNote(text);
    const segments = splitNote(read, kSmall, kBudget);
    const texts: (string | null)[] = segments.map(() => null);
    texts[2] = "Replaced\n";
    const out = joinSegments(read, segments, texts);
    expect(
      out.slice(
        segmentOffset(read, segments, texts, 2),
        segmentOffset(read, segments, texts, 2) + 8,
      ),
    ).toBe("Replaced");
    const third = segments[3]!;
    expect(
      out.slice(segmentOffset(read, segments, texts, 3)).startsWith(read.lines[third.startLine]!),
    ).toBe(true);
    // Thirteen headings in all: the title line and one per section.
    expect(segments.reduce((sum, segment) => sum + segment.headings, 0)).toBe(13);
    const holder = segments.find((segment) => segment.text().includes("paragraph 7 with italic"));
    expect(holder).toBeDefined();
    const id = read.doc.blocks.find((block) =>
      block.content?.some((node) => node.type === "text" && node.text.includes("Paragraph 7")),
    )!.id;
    expect(segments.filter((segment) => segment.has(id))).toEqual([holder]);
    expect(segments.some((segment) => segment.text().includes("const v7 = 7;"))).toBe(true);
  });

  it("cuts a long list without blank lines once it is twice the budget", () => {
    const text = Array.from({ length: 60 }, (_, i) => `- item ${i}`).join("\n") + "\n";
    const read = readNote(text);
    const segments = splitNote(read, kSmall, kBudget);
    expect(segments.length).toBeGreaterThan(1);
    expect(
      joinSegments(
        read,
        segments,
        segments.map(() => null),
      ),
    ).toBe(read.lines.join("\n"));
    const texts: (string | null)[] = segments.map(() => null);
    const { blocks, writer } = opened(segments[1]!);
    setText(blocks[0]!, "changed");
    texts[1] = writer.write(blocks).markdown;
    const lines = joinSegments(read, segments, texts).split("\n");
    expect(lines[segments[1]!.startLine]).toBe("- changed");
    expect(lines.length).toBe(read.lines.length);
  });
});

describe("a large note's first part, shown before the rest is read", () => {
  it("ends at a heading after a blank line; the whole reading keeps the first part's editor note and joins back byte for byte", () => {
    const text = note(120);
    const part = splitFirstPart(text, kSmall)!;
    expect(part).not.toBeNull();
    expect(part.read.lines[part.end]).toMatch(/^## Section \d+$/);
    expect(part.read.lines[part.end - 1]).toBe("");
    // While only the first part is read, the rest is written as it was loaded.
    const shown = opened(part.segments[0]!);
    const partial: (string | null)[] = [shown.writer.write(shown.blocks).markdown, null];
    expect(joinSegments(part.read, part.segments, partial)).toBe(text);
    // The library hands out a new object for a changed block.
    let at = shown.blocks.length - 1;
    while (shown.blocks[at]!.type !== "paragraph") at--;
    shown.blocks[at] = {
      ...shown.blocks[at]!,
      content: [{ type: "text", text: "Edited early", styles: {} }],
    };
    partial[0] = shown.writer.write(shown.blocks).markdown;
    const early = joinSegments(part.read, part.segments, partial);
    expect(
      early.split("\n").filter((line, index) => line !== text.split("\n")[index]),
    ).toHaveLength(1);
    expect(early).toContain("Edited early");

    const whole = completeFirstPart(part, kSmall, kBudget)!;
    expect(whole).not.toBeNull();
    expect(whole.segments[0]!.note()).toBe(part.segments[0]!.note());
    expect(whole.segments[0]!.end).toBe(part.head.doc.blocks.length);
    expect(whole.segments.length).toBeGreaterThan(2);
    expect(
      joinSegments(
        whole.read,
        whole.segments,
        whole.segments.map(() => null),
      ),
    ).toBe(text);
    // The edit made before the whole was read still joins in place.
    const texts: (string | null)[] = whole.segments.map(() => null);
    texts[0] = partial[0];
    expect(joinSegments(whole.read, whole.segments, texts)).toBe(early);
  });

  it("never ends inside fenced code, math or a toggle, nor before the closing line of front matter", () => {
    const filler = Array.from({ length: 200 }, (_, i) => `Line ${i} of filler text.`).join("\n\n");
    for (const [open, close] of [
      ["```", "```"],
      ["$$", "$$"],
      ["<details><summary>More</summary>", "</details>"],
    ] as const) {
      const text = `Intro.\n\n${open}\n\n# Inside ${filler}\n\n# Inside again\n\n${close}\n\n# Outside\n\nEnd.\n`;
      const lines = text.split("\n");
      expect(lines[firstPartEnd(lines)!]).toBe("# Outside");
    }
    const front = [
      "---",
      ...Array.from({ length: 150 }, (_, i) => (i % 2 ? "" : `# key${i}: v`)),
      "---",
      "",
      "# After",
      "",
    ];
    expect(front[firstPartEnd(front)!]).toBe("# After");
    expect(firstPartEnd(["No headings.", "", "At all."])).toBeNull();
  });

  it("gives up the first part when the whole reading disagrees with it", () => {
    const text = note(120);
    const part = splitFirstPart(text, kSmall)!;
    const changed = {
      ...part,
      read: { ...part.read, markdown: text.replace("Paragraph 0 with", "Paragraph zero with") },
    };
    expect(completeFirstPart(changed, kSmall, kBudget)).toBeNull();
    expect(completeFirstPart(part, kSmall, kBudget)).not.toBeNull();
  });
});
