import { Window } from "happy-dom";
import { describe, expect, it } from "vitest";
import {
  kLargePasteTexts,
  pastedRange,
  rewritePastedHtml,
  rewritePastedText,
} from "./paste-transforms";
import { copiedMarkdown } from "./copied-text";
import type { EditorBlock } from "./editor-types";
import {
  attachmentPath,
  blockIdFromHash,
  codePointRange,
  kAttachmentTexts,
  localDate,
  occurrencesBefore,
  searchNotes,
  selectionOffset,
  textChange,
} from "./small-parts";

const parser = () => new new Window().DOMParser() as unknown as DOMParser;

describe("pasted HTML", () => {
  it.each([
    [
      "heading styles lose weight and style",
      '<h2 style="font-weight: 700; color: red">T</h2>',
      '<h2 style=" color: red">T</h2>',
    ],
    [
      "an emptied style is dropped",
      '<h1><span style="font-style:italic;font-weight:bold">T</span></h1>',
      "<h1><span>T</span></h1>",
    ],
    [
      "code quotes are straightened, prose quotes kept",
      "<p>\u201Chi\u201D</p><pre><code>say(\u201Chi\u201D, \u2018x\u2019)</code></pre>",
      "<p>\u201Chi\u201D</p><pre><code>say(\"hi\", 'x')</code></pre>",
    ],
    ["markers are removed", "<p>a\uE200note\uE201b\uE202</p>", "<p>ab</p>"],
    [
      "a javascript: link keeps only its words",
      '<p><a href="javascript:alert(1)">click <b>me</b></a> <a href="https://ok.example">fine</a></p>',
      '<p>click <b>me</b> <a href="https://ok.example">fine</a></p>',
    ],
    [
      "a data: image is dropped",
      '<p>x<img src="data:image/svg+xml,<svg onload=alert(1)>"></p>',
      "<p>x</p>",
    ],
  ])("%s", (_name, html, expected) => {
    expect(rewritePastedHtml(html, parser())).toBe(expected);
  });

  it("answers null when nothing changes, so the paste goes on as it came", () => {
    expect(
      rewritePastedHtml('<p style="font-weight:bold">x</p><code>"a"</code>', parser()),
    ).toBeNull();
  });

  it("runs nothing of hostile HTML and keeps no handler alive", () => {
    const window = new Window();
    const fired: string[] = [];
    (window as unknown as { fired: (s: string) => void }).fired = (s) => fired.push(s);
    const hostile = `<img src=x onerror="fired('img')"><script>fired('script')</script><h1 style="font-weight:1" onclick="fired('h')">x</h1>`;
    const out = rewritePastedHtml(hostile, new window.DOMParser() as unknown as DOMParser);
    expect(fired).toEqual([]);
    expect(out).toContain("<h1");
  });
});

describe("pasted plain text", () => {
  it.each([
    [
      "a fenced block",
      "say\n```js\nf(\u201Cx\u201D)\n```\n\u201Cprose\u201D",
      'say\n```js\nf("x")\n```\n\u201Cprose\u201D',
    ],
    [
      "a tilde fence closes only on its own kind",
      "~~~\n\u2018a\u2019\n```\n\u2018b\u2019\n~~~\n\u2018c\u2019",
      "~~~\n'a'\n```\n'b'\n~~~\n\u2018c\u2019",
    ],
    ["a code span", "use `\u201Cq\u201D` not \u201Cq\u201D", 'use `"q"` not \u201Cq\u201D'],
    ["markers", "a\uE200x\uE201b", "ab"],
  ])("%s", (_name, text, expected) => {
    expect(rewritePastedText(text)).toBe(expected);
  });

  it("answers null for text with nothing to change", () => {
    expect(rewritePastedText("\u201Cplain\u201D words")).toBeNull();
  });
});

describe("the large-paste bar", () => {
  it("words the count with en-US grouping", () => {
    expect(kLargePasteTexts.found(12345)).toBe(
      "Pasted 12,345 characters. Preview a structured version of this paste.",
    );
  });

  it.each([
    ["in the middle", "abcdef", "abcXYZdef", { from: 3, to: 6, text: "XYZ" }],
    ["astral characters count once", "😀😀", "😀🎉😀", { from: 1, to: 2, text: "🎉" }],
    ["a repeat of the text around it", "aa", "aaaa", { from: 2, to: 4, text: "aa" }],
    ["no difference", "same", "same", null],
  ])("the pasted range: %s", (_name, before, after, expected) => {
    expect(pastedRange(before, after)).toEqual(expected);
  });
});

describe("copied text", () => {
  const text = (value: string, styles: Record<string, boolean> = {}) => ({
    type: "text" as const,
    text: value,
    styles,
  });
  it("is the program's own Markdown of the selection, inline alone within one block", () => {
    const cases: [blocks: EditorBlock[], withinOne: boolean, expected: string][] = [
      [
        [
          {
            type: "paragraph",
            content: [text("Some "), text("italic", { italic: true }), text(" words.")],
          },
        ],
        false,
        "Some _italic_ words.",
      ],
      [[{ type: "heading", props: { level: 2 }, content: [text("Part")] }], true, "Part"],
      [
        [
          { type: "heading", props: { level: 2 }, content: [text("Part")] },
          { type: "numberedListItem", content: [text("third")] },
        ],
        false,
        "## Part\n\n1. third",
      ],
      [
        [{ type: "codeBlock", props: { language: "js" }, content: [text("a *b* c")] }],
        true,
        "a *b* c",
      ],
      [[{ type: "paragraph", content: [text("**not bold**")] }], true, "\\*\\*not bold\\*\\*"],
      [[], false, ""],
    ];
    for (const [blocks, withinOne, expected] of cases)
      expect(copiedMarkdown(blocks, withinOne)).toBe(expected);
  });
});

describe("small parts", () => {
  it("writes the local date, not UTC's", () => {
    // Late evening on the 31st in a zone west of UTC is already the 1st in UTC.
    const zone = process.env.TZ;
    process.env.TZ = "America/Los_Angeles";
    try {
      const date = new Date(2026, 11, 31, 23, 30);
      expect(date.toISOString().slice(0, 10)).toBe("2027-01-01");
      expect(localDate(date)).toBe("2026-12-31");
    } finally {
      process.env.TZ = zone;
    }
  });

  it.each([
    ["#b=abc_1-2", "abc_1-2"],
    ["#b=", null],
    ["#b=a'] , body", null],
    ["#b=a/b", null],
    ["#x=abc", null],
  ])("block fragment %s", (hash, id) => {
    expect(blockIdFromHash(hash)).toBe(id);
  });

  it("searches other notes' titles, at most twelve", () => {
    const notes = [
      { id: "me", title: "Plan A" },
      { id: "n1", title: "" },
      ...Array.from({ length: 20 }, (_, i) => ({ id: `p${i}`, title: `Plan ${i}` })),
    ];
    expect(searchNotes(notes, "  PLAN ", "me")).toHaveLength(12);
    expect(searchNotes(notes, "untitled", "me")).toEqual([{ id: "n1", title: "Untitled" }]);
  });

  it.each([
    ["abcdef", "abXYef"],
    ["aaaa", "aa"],
    ["", "new"],
    ["same", "same"],
    ["x😀y", "x😁y"],
  ])("the change from %j to %j rebuilds the new text", (before, after) => {
    const change = textChange(before, after);
    expect(before.slice(0, change.from) + change.insert + before.slice(change.to)).toBe(after);
  });

  it("places a selection at its own occurrence, from its block's start", () => {
    const markdown = "Same words.\n\nSame words and *Same words*.\n";
    const second = markdown.indexOf("Same", 2);
    const cases: [from: number, occurrence: number, expected: number][] = [
      [0, 0, 0],
      [second, 0, second],
      [second, 1, markdown.indexOf("*Same") + 1],
      // Fewer matches in the block than counted: its first one.
      [second, 5, second],
      // A block start past every match: the first in the whole text.
      [markdown.length, 0, 0],
    ];
    for (const [from, occurrence, expected] of cases)
      expect(selectionOffset(markdown, "Same words", from, occurrence)).toBe(expected);
    expect(selectionOffset(markdown, "absent", 0, 0)).toBe(-1);
    expect([
      occurrencesBefore("ab ab a", "ab"),
      occurrencesBefore("", "ab"),
      occurrencesBefore("aaaa", "aa"),
    ]).toEqual([2, 0, 2]);
  });

  it("counts a selection in code points", () => {
    expect(codePointRange("😀ab", 2, 4)).toEqual({ from: 1, to: 3 });
  });

  it("keeps the note id one segment of the attachment path", () => {
    expect(attachmentPath("u1", "../../other", "0123456789abcdef", "Photo.JPEG")).toBe(
      "u1/%2E%2E%2F%2E%2E%2Fother/0123456789abcdef.jpeg",
    );
    expect(attachmentPath("u1", null, "0123456789abcdef", "archive.tar.verylongext")).toBe(
      "u1/loose/0123456789abcdef",
    );
    expect(kAttachmentTexts.tooLarge(30 * 1_048_576)).toBe(
      "That file is 30 MB — the limit is 25 MB.",
    );
  });
});
