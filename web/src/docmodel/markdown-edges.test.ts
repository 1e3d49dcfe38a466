import { describe, expect, test } from "vitest";
import { fromMarkdown } from "./block-reader";
import { toMarkdown } from "./block-writer";
import { shape, type Shape } from "./testing/shapes";

// Each case: the Markdown read, the blocks it gives, and what the writer makes of them.
const kCases: { name: string; md: string; blocks: Shape[]; out: string }[] = [
  { name: "empty text", md: "", blocks: [], out: "" },
  { name: "only blank lines", md: "\n \n\t\n", blocks: [], out: "" },
  {
    name: "two bullets: one line break between, one at the end",
    md: "- a\n- b",
    blocks: [
      ["bulletListItem", "a"],
      ["bulletListItem", "b"],
    ],
    out: "- a\n- b\n",
  },
  {
    name: "numbered items restart at 1",
    md: "7. a\n12) b\n",
    blocks: [
      ["numberedListItem", "a"],
      ["numberedListItem", "b"],
    ],
    out: "1. a\n1. b\n",
  },
  {
    name: "check items",
    md: "- [x] done\n* [ ] open\n+ [X] also",
    blocks: [
      ["checkListItem", "done", { checked: true }],
      ["checkListItem", "open", { checked: false }],
      ["checkListItem", "also", { checked: true }],
    ],
    out: "- [x] done\n- [ ] open\n- [x] also\n",
  },
  {
    name: "a code line of four backticks gets a five-backtick fence",
    md: "~~~js\na\n````\n~~~",
    blocks: [["codeBlock", "a\n````", { language: "js" }]],
    out: "`````js\na\n````\n`````\n",
  },
  {
    name: "callout of a lower-case kind with a second line",
    md: "> [!warning] Mind the gap\n> Second line",
    blocks: [["callout", "Mind the gap", { kind: "warning" }, [["paragraph", "Second line"]]]],
    out: "> [!WARNING] Mind the gap\n>\n> Second line\n",
  },
  {
    name: "paragraph starting like a heading is escaped",
    md: "\\# not a heading",
    blocks: [["paragraph", "# not a heading"]],
    out: "\\# not a heading\n",
  },
  {
    name: "attachment image without a keep marker is a paragraph",
    md: "![cat](attachment://a1)",
    blocks: [["paragraph", "!<cat>(attachment://a1)"]],
    out: "![cat](attachment://a1)\n",
  },
  {
    name: "attachment image with a keep marker",
    md: "![cat](attachment://a1) <!-- keep:img-7 -->",
    blocks: [["image", "", { attachmentId: "a1", name: "cat", id: "img-7" }]],
    out: "![cat](attachment://a1) <!-- keep:img-7 -->\n",
  },
  {
    name: "table with a keep-marker line and an escaped pipe",
    md: "| a | b |\n|:--|--:|\n| x \\| y | z |\n<!-- keep:t1 -->",
    blocks: [
      [
        "table",
        "",
        {
          rows: [
            ["a", "b"],
            ["x | y", "z"],
          ],
          id: "t1",
        },
      ],
    ],
    out: "| a | b |\n| --- | --- |\n| x \\| y | z |\n<!-- keep:t1 -->\n",
  },
  {
    name: "CJK lines join without a space",
    md: "中文\n文字",
    blocks: [["paragraph", "中文文字"]],
    out: "中文文字\n",
  },
  {
    name: "Latin lines join with one space",
    md: "one\n  two  ",
    blocks: [["paragraph", "one two"]],
    out: "one two\n",
  },
  {
    name: "heading keeps closing hashes as text",
    md: "  ## Title ##\n#\n####### seven",
    blocks: [
      ["heading", "Title ##", { level: 2 }],
      ["heading", "", { level: 1 }],
      ["paragraph", "####### seven"],
    ],
    out: "## Title ##\n\n#\n\n####### seven\n",
  },
  {
    name: "toggle with nested toggle",
    md: "<details><summary>Outer</summary>\n<details>\ninner\n</details>\nafter\n</details>\ntail",
    blocks: [
      [
        "toggle",
        "Outer",
        {},
        [
          ["toggle", "", {}, [["paragraph", "inner"]]],
          ["paragraph", "after"],
        ],
      ],
      ["paragraph", "tail"],
    ],
    out: "<details><summary>Outer</summary>\n\n<details><summary></summary>\n\ninner\n\n</details>\n\nafter\n\n</details>\n\ntail\n",
  },
  {
    name: "list children, blank lines only before an indented line",
    md: "- a\n\n  child\n\n- b\n\nafter",
    blocks: [
      ["bulletListItem", "a", {}, [["paragraph", "child"]]],
      ["bulletListItem", "b"],
      ["paragraph", "after"],
    ],
    out: "- a\n  child\n- b\n\nafter\n",
  },
  {
    name: "media kinds from the marker",
    md: "[clip](attachment://v1) <!-- keep:m1 kind:video -->\n[song](<attachment://a b>) <!-- keep:m2 kind:audio -->\n[doc](attachment://f1) <!-- keep:m3 -->\n[Site](https://x.test/a) <!-- keep:m4 -->",
    blocks: [
      ["video", "", { attachmentId: "v1", name: "clip", id: "m1" }],
      ["audio", "", { attachmentId: "a b", name: "song", id: "m2" }],
      ["file", "", { attachmentId: "f1", name: "doc", id: "m3" }],
      ["embed", "", { url: "https://x.test/a", title: "Site", id: "m4" }],
    ],
    out:
      "[clip](attachment://v1) <!-- keep:m1 kind:video -->\n\n[song](<attachment://a b>) <!-- keep:m2 kind:audio -->\n\n" +
      "[doc](attachment://f1) <!-- keep:m3 -->\n\n[Site](https://x.test/a) <!-- keep:m4 -->\n",
  },
  {
    name: "comment blocks",
    md: "<!-- toc -->\n<!--breadcrumb-->\n<!-- cols:2 --> <!-- keep:c1 -->\n<!-- db:d9 -->\n<!-- db:d1 --> <!-- keep:k1 -->\n<!-- keep:stray -->",
    blocks: [
      ["tableOfContents", ""],
      ["breadcrumb", ""],
      ["columnList", "", { columnCount: 2, id: "c1" }],
      ["database", "", { id: "d9" }],
      ["database", "", { id: "k1" }],
    ],
    out: "<!-- toc -->\n\n<!-- breadcrumb -->\n\n<!-- cols:2 --> <!-- keep:c1 -->\n\n<!-- db:d9 --> <!-- keep:d9 -->\n\n<!-- db:k1 --> <!-- keep:k1 -->\n",
  },
  { name: "math block", md: "$$\nx^2\n$$  \n", blocks: [["math", "x^2"]], out: "$$\nx^2\n$$\n" },
  {
    name: "dividers of three kinds",
    md: "---\n***\n___  ",
    blocks: [
      ["divider", ""],
      ["divider", ""],
      ["divider", ""],
    ],
    out: "---\n\n---\n\n---\n",
  },
  {
    name: "quote with nested quote and list",
    md: "> top\n> > inner\n> - item",
    blocks: [
      [
        "quote",
        "top",
        {},
        [
          ["quote", "inner"],
          ["bulletListItem", "item"],
        ],
      ],
    ],
    out: "> top\n>\n> > inner\n>\n> - item\n",
  },
  {
    name: "CRLF and CR line ends",
    md: "a\r\nb\rc\r\n\r\nd",
    blocks: [
      ["paragraph", "a b c"],
      ["paragraph", "d"],
    ],
    out: "a b c\n\nd\n",
  },
];

describe("Markdown in, blocks, Markdown out", () => {
  test.each(kCases)("$name", ({ md, blocks, out }) => {
    const doc = fromMarkdown(md);
    expect(doc.version).toBe(1);
    expect(shape(doc.blocks)).toEqual(blocks);
    expect(toMarkdown(doc)).toBe(out);
    // What the writer wrote reads back to the same blocks.
    expect(shape(fromMarkdown(out).blocks)).toEqual(blocks);
  });
});

test("reader ids count across the whole document in reading order, keep-marked blocks included", () => {
  const doc = fromMarkdown("> q\n> - a\n\n| h |\n|---|\n<!-- keep:tb -->\n\npara");
  const ids: string[] = [];
  const visit = (blocks: typeof doc.blocks) =>
    blocks.forEach((b) => (ids.push(b.id), visit(b.children ?? [])));
  visit(doc.blocks);
  expect(ids).toEqual(["b000000", "b000001", "tb", "b000003"]);
});
