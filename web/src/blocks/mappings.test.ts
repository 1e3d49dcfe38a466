import { describe, expect, it } from "vitest";
import { fromMarkdown } from "../docmodel";
import type { EditorBlock } from "./editor-types";
import { fromEditorBlocks, fromEditorInline } from "./from-editor";
import { isSafeLinkTarget } from "./link-schemes";
import { toEditorBlocks } from "./to-editor";

const para = (id: string | undefined, content: EditorBlock["content"]): EditorBlock => ({
  ...(id === undefined ? {} : { id }),
  type: "paragraph",
  content,
});
const link = (href: string, text = "Label") => ({
  type: "link",
  href,
  content: [{ type: "text" as const, text, styles: {} }],
});

describe("editor to model", () => {
  it.each([
    [
      "an encoded space",
      "orvane4://mention/note/a%20b",
      [{ type: "mention", kind: "note", id: "a b", label: "Label" }],
    ],
    [
      "a broken encoding stays a link",
      "orvane4://mention/note/%E0",
      [
        {
          type: "link",
          href: "orvane4://mention/note/%E0",
          content: [{ type: "text", text: "Label" }],
        },
      ],
    ],
    [
      "an unknown kind stays a link",
      "orvane4://mention/thing/x",
      [
        {
          type: "link",
          href: "orvane4://mention/thing/x",
          content: [{ type: "text", text: "Label" }],
        },
      ],
    ],
    [
      "a date mention",
      "orvane4://mention/date/2026-01-02",
      [{ type: "mention", kind: "date", id: "2026-01-02", label: "Label" }],
    ],
    ["javascript: is text", "javascript:alert(1)", [{ type: "text", text: "Label" }]],
    ["data: is text", "data:text/html,<b>x</b>", [{ type: "text", text: "Label" }]],
    [
      "https stays",
      "https://example.com",
      [{ type: "link", href: "https://example.com", content: [{ type: "text", text: "Label" }] }],
    ],
  ])("a link target: %s", (_name, href, expected) => {
    expect(fromEditorInline([link(href)])).toEqual(expected);
  });

  it("keeps ids, numbers missing ones and suffixes repeats", () => {
    const doc = fromEditorBlocks([
      para("a", []),
      para(undefined, []),
      para("a", []),
      para("a", []),
      para("a-1", []),
    ]);
    expect(doc.blocks.map((block) => block.id)).toEqual(["a", "b000000", "a-1", "a-2", "a-1-1"]);
  });

  it("reads comment paragraphs, toggles, styles and tables", () => {
    const doc = fromEditorBlocks([
      para("c", [{ type: "text", text: "  <!-- cols:2 -->  ", styles: {} }]),
      para("d", [{ type: "text", text: "<!-- db:x1 -->", styles: {} }]),
      {
        id: "t",
        type: "toggleListItem",
        props: { textColor: "default" },
        content: [
          {
            type: "text",
            text: "More",
            styles: { bold: true, italic: false, textColor: "red", backgroundColor: "default" },
          },
          { type: "text", text: "", styles: {} },
        ],
      },
      {
        id: "tb",
        type: "table",
        content: {
          type: "tableContent",
          headerRows: 1,
          rows: [{ cells: [{ type: "tableCell", content: [{ type: "text", text: "h" }] }, []] }],
        },
      },
      { id: "m", type: "math", props: { latex: "" }, content: [{ type: "text", text: "x^2" }] },
      { id: "u", type: "someFutureBlock", content: [{ type: "text", text: "kept words" }] },
    ]);
    expect(doc.blocks).toEqual([
      { id: "c", type: "columnList", props: { columnCount: 2 } },
      { id: "d", type: "database" },
      {
        id: "t",
        type: "toggle",
        props: { open: false },
        content: [{ type: "text", text: "More", styles: { bold: true, textColor: "red" } }],
      },
      { id: "tb", type: "table", props: { rows: [["h", ""]], headerRows: 1 } },
      { id: "m", type: "math", content: [{ type: "text", text: "x^2" }] },
      { id: "u", type: "paragraph", content: [{ type: "text", text: "kept words" }] },
    ]);
  });

  it("never throws on odd editor content", () => {
    const odd = [
      {
        type: "paragraph",
        content: [{ type: "link" }, { type: "mention" }, { type: "weird", text: 3 }],
      },
      { type: "table" },
      { type: "image", props: { url: 5 } },
    ] as unknown as EditorBlock[];
    expect(() => fromEditorBlocks(odd)).not.toThrow();
  });
});

describe("model to editor", () => {
  it("maps a note's blocks to the editor's, and back to the same model", () => {
    const markdown = [
      "# Head",
      "",
      "- [x] done",
      "",
      "> [!tip] A tip",
      "",
      "```ts",
      "let a = 1;",
      "```",
      "",
      "| a | b |",
      "|---|---|",
      "| 1 | |",
      "",
      "![pic](attachment://u/n/abc.png) <!-- keep:i1 -->",
      "",
      "<!-- cols:2 --> <!-- keep:c1 -->",
      "",
      "See [[note:n1|Other note]] and [bad](javascript:alert(1)).",
      "",
    ].join("\n");
    const doc = fromMarkdown(markdown);
    const blocks = toEditorBlocks(doc.blocks);
    expect(blocks.map((block) => block.type)).toEqual([
      "heading",
      "checkListItem",
      "callout",
      "codeBlock",
      "table",
      "image",
      "paragraph",
      "paragraph",
    ]);
    expect(blocks[5]!.props).toEqual({ url: "attachment://u/n/abc.png", name: "pic" });
    expect(blocks[6]!.content).toEqual([{ type: "text", text: "<!-- cols:2 -->", styles: {} }]);
    expect(blocks[7]!.content).toEqual([
      { type: "text", text: "See ", styles: {} },
      { type: "mention", props: { kind: "note", id: "n1", label: "Other note" } },
      { type: "text", text: " and ", styles: {} },
      { type: "text", text: "bad", styles: {} },
      { type: "text", text: ".", styles: {} },
    ]);
    const back = fromEditorBlocks(blocks);
    expect(back.blocks[6]).toEqual({ id: "c1", type: "columnList", props: { columnCount: 2 } });
    expect(back.blocks[5]).toEqual({
      id: "i1",
      type: "image",
      props: { attachmentId: "u/n/abc.png", name: "pic" },
    });
    expect(back.blocks.slice(0, 5)).toEqual(doc.blocks.slice(0, 5));
  });

  it("turns a column list with columns into its comment followed by the columns' blocks", () => {
    const blocks = toEditorBlocks([
      {
        id: "cl",
        type: "columnList",
        props: { columnCount: 2 },
        children: [
          {
            id: "k1",
            type: "column",
            children: [{ id: "p1", type: "paragraph", content: [{ type: "text", text: "left" }] }],
          },
          {
            id: "k2",
            type: "column",
            children: [{ id: "p2", type: "paragraph", content: [{ type: "text", text: "right" }] }],
          },
        ],
      },
      { id: "db1", type: "database" },
      { id: "h", type: "heading", props: { level: 9 } },
    ]);
    expect(blocks.map((block) => [block.id, block.type])).toEqual([
      ["cl", "paragraph"],
      ["p1", "paragraph"],
      ["p2", "paragraph"],
      ["db1", "paragraph"],
      ["h", "heading"],
    ]);
    expect(blocks[3]!.content).toEqual([{ type: "text", text: "<!-- db:db1 -->", styles: {} }]);
    expect(blocks[4]!.props).toEqual({ level: 6 });
  });
});

describe("link schemes", () => {
  it.each([
    ["https://a.example/x", true],
    ["http://a.example", true],
    ["mailto:me@example.com", true],
    ["attachment://u/n/f.png", true],
    ["orvane4://mention/note/x", true],
    ["#b=abc", true],
    ["notes/other.md", true],
    ["javascript:alert(1)", false],
    ["JaVaScRiPt:alert(1)", false],
    [" java\tscript:alert(1)", false],
    ["data:text/html,x", false],
    ["vbscript:x", false],
    ["file:///etc/passwd", false],
  ])("%s → %s", (target, safe) => {
    expect(isSafeLinkTarget(target)).toBe(safe);
  });
});
