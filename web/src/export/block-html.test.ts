import { describe, expect, it } from "vitest";
import type { Block, InlineNode, TextNode } from "../docmodel";
import { blockDocumentHtml, inlineHtml, renderBlocks } from "./block-html";
import { isSafeAddress } from "./safe-address";

const t = (text: string, styles?: Record<string, unknown>): TextNode => ({
  type: "text",
  text,
  ...(styles ? { styles } : {}),
});
const p = (id: string, ...content: InlineNode[]): Block => ({ id, type: "paragraph", content });

describe("safe addresses", () => {
  it.each([
    ["https://example.org/a?b#c", true],
    ["HTTP://EXAMPLE.ORG", true],
    ["mailto:a@b.c", true],
    ["attachment://att-1", true],
    ["#heading", true],
    ["/root/file", true],
    ["./here.md", true],
    ["../up.md", true],
    ["notes/a.md", true],
    ["plain", true],
    ["dir/x:y", true],
    ["javascript:alert(1)", false],
    ["JaVaScRiPt:alert(1)", false],
    [" javascript:alert(1)", false],
    ["\tjavascript:alert(1)", false],
    ["java\nscript:alert(1)", false],
    ["javascript:alert(1)//", false],
    ["data:text/html,<script>alert(1)</script>", false],
    ["vbscript:x", false],
    ["file:///etc/passwd", false],
  ])("%j → %s", (address, safe) => {
    expect(isSafeAddress(address)).toBe(safe);
  });
});

describe("escaping", () => {
  it("escapes every text and attribute value", () => {
    const evil = `<img src=x onerror="alert('x')">&`;
    const html = renderBlocks([
      p("b1", t(evil), { type: "link", href: `https://e.org/?q="><script>`, content: [t(evil)] }),
      {
        id: "b2",
        type: "codeBlock",
        props: { language: `js" onmouseover="x` },
        content: [t(evil)],
      },
      { id: "b3", type: "image", props: { url: `https://e.org/i.png" onload="x`, caption: evil } },
      { id: "b4", type: "table", props: { rows: [[evil], [evil]] } },
      {
        id: "b5",
        type: "paragraph",
        content: [{ type: "mention", kind: "note", id: `n"1`, label: evil }],
      },
      { id: "b6", type: "callout", props: { kind: `<b>` }, content: [t("x")] },
    ]);
    expect(html).not.toMatch(/<img src=x|<script>|onerror="|onload="|onmouseover="|<b>/);
    expect(html).toContain("&lt;img src=x onerror=&quot;alert(&#39;x&#39;)&quot;&gt;&amp;");
    expect(html).toContain('href="https://e.org/?q=&quot;&gt;&lt;script&gt;"');
    expect(html).toContain("<pre><code>&lt;img");
    expect(html).toContain('data-mention-id="n&quot;1"');
    expect(html).toContain(
      '<blockquote class="callout callout-note"><p class="callout-label">NOTE</p>',
    );
    expect(blockDocumentHtml([], `</title><script>x</script>`)).toContain(
      "<title>&lt;/title&gt;&lt;script&gt;x&lt;/script&gt;</title>",
    );
  });

  it.each([
    ["javascript:alert(1)"],
    ["JaVaScRiPt:alert(1)"],
    [" javascript:alert(1)"],
    ["data:text/html;base64,PHNjcmlwdD4="],
  ])("never turns %j into an address", (address) => {
    const html = renderBlocks([
      p("b1", { type: "link", href: address, content: [t("link")] }),
      { id: "b2", type: "embed", props: { url: address, title: "Embedded" } },
      { id: "b3", type: "image", props: { url: address, name: "pic" } },
    ]);
    expect(html).toBe(
      '<p>link</p>\n<p class="embed">Embedded</p>\n<figure class="attachment"><img alt="pic"></figure>',
    );
  });
});

describe("blocks", () => {
  it("gathers list items and renders each kind", () => {
    const blocks: Block[] = [
      {
        id: "1",
        type: "bulletListItem",
        content: [t("a")],
        children: [{ id: "1a", type: "numberedListItem", content: [t("n")] }],
      },
      { id: "2", type: "bulletListItem", content: [t("b")] },
      { id: "3", type: "checkListItem", props: { checked: true }, content: [t("done")] },
      { id: "4", type: "checkListItem", content: [t("open")] },
      {
        id: "5",
        type: "heading",
        props: { level: 9 },
        content: [t("H", { bold: true, italic: true, code: true })],
      },
      { id: "6", type: "toggle", content: [t("more")], children: [p("6a", t("inside"))] },
      { id: "7", type: "quote", content: [t("q")] },
      { id: "8", type: "callout", props: { kind: "Warning" }, content: [t("careful")] },
      { id: "9", type: "divider" },
      { id: "10", type: "codeBlock", props: { language: "c++" }, content: [t("int x;")] },
      { id: "11", type: "math", content: [t("a<b")] },
      { id: "12", type: "table", props: { rows: [["h"]] } },
      { id: "13", type: "table", props: { rows: [] } },
      { id: "14", type: "image", props: { attachmentId: "att1", name: "pic.png", caption: "Cap" } },
      { id: "15", type: "audio", props: { attachmentId: "att2", name: "song.mp3" } },
      {
        id: "16",
        type: "columnList",
        children: [
          { id: "c1", type: "column", children: [p("c1p", t("left"))] },
          { id: "c2", type: "column", children: [p("c2p", t("right"))] },
        ],
      },
      { id: "17", type: "database" },
      { id: "18", type: "tableOfContents" },
      p(
        "19",
        t("red", { textColor: "red" }),
        t("bad", { textColor: "red;background:url(x)" }),
        { type: "mention", kind: "date", id: "2026-02-30", label: "soon" },
        { type: "mention", kind: "date", id: "2026-02-28", label: "Feb 28" },
      ),
    ];
    expect(renderBlocks(blocks).split("\n")).toEqual([
      "<ul>",
      "<li>a",
      "<ol>",
      "<li>n</li>",
      "</ol></li>",
      "<li>b</li>",
      "</ul>",
      '<ul class="task-list">',
      '<li class="task done"><span class="task-mark">☑</span> done</li>',
      '<li class="task"><span class="task-mark">☐</span> open</li>',
      "</ul>",
      "<h6><strong><em><code>H</code></em></strong></h6>",
      "<details><summary>more</summary>",
      "<p>inside</p></details>",
      "<blockquote><p>q</p></blockquote>",
      '<blockquote class="callout callout-warning"><p class="callout-label">WARNING</p>',
      "<p>careful</p></blockquote>",
      "<hr>",
      '<pre><code class="language-c++">int x;</code></pre>',
      '<div class="math">a&lt;b</div>',
      "<table><thead><tr><th>h</th></tr></thead></table>",
      '<figure class="attachment"><img src="attachment://att1" alt="Cap"><figcaption>Cap</figcaption></figure>',
      '<p class="attachment audio"><a href="attachment://att2">song.mp3</a></p>',
      '<div class="columns"><div class="column"><p>left</p></div><div class="column"><p>right</p></div></div>',
      '<p class="database-placeholder">[Database view]</p>',
      '<p><span style="color:red">red</span>bad<time>soon</time><time datetime="2026-02-28">Feb 28</time></p>',
    ]);
  });

  it("mentions carry their kind and id", () => {
    expect(inlineHtml([{ type: "mention", kind: "object", id: "o1", label: "Acme" }])).toBe(
      '<a class="mention" data-mention="object" data-mention-id="o1">Acme</a>',
    );
  });

  it("the document has its head, and the print additions only when asked", () => {
    const plain = blockDocumentHtml([p("1", t("x"))], "T");
    const lines = plain.split("\n");
    expect(lines.slice(0, 6)).toEqual([
      "<!doctype html>",
      '<html lang="en">',
      "<head>",
      '<meta charset="utf-8">',
      '<meta name="viewport" content="width=device-width, initial-scale=1">',
      "<title>T</title>",
    ]);
    expect(plain).toContain("<body>\n<p>x</p>\n</body>\n</html>\n");
    expect(plain).not.toContain("@page");
    const print = blockDocumentHtml([p("1", t("x"))], "T", { print: true });
    expect(print).toContain("@page{margin:20mm}");
    expect(print).not.toMatch(/<script/i);
  });
});
