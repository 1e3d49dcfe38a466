import { Window } from "happy-dom";
import { describe, expect, test } from "vitest";
import { analyze, kAnalyzeTexts } from "./analyze";
import { normalize, toHtml } from "./model";
import { kNormalizeTexts, parseMarkdown } from "./pipeline";

// Rendered HTML is read back with a DOM parser, as a page would see it.
const parser = new new Window().DOMParser();
const dom = (html: string) => parser.parseFromString(`<body>${html}</body>`, "text/html");

describe("toHtml keeps only safe link and image addresses", () => {
  test.each([
    ["javascript:alert(1)", false],
    [" JAVASCRIPT:alert(1)", false],
    ["java\tscript:alert(1)", false],
    ["jav&#x61;script:alert(1)", false],
    ["vbscript:msgbox", false],
    ["data:text/html,x", false],
    ["/a:b", true],
    ["?q:x", true],
    ["#f:g", true],
    ["a.md", true],
    ["HTTP://x", true],
    ["https://example.com/a?b:c", true],
    ["mailto:me@example.com", true],
  ])("%j kept: %s", async (target, kept) => {
    const html = await toHtml(`[text](<${target}>) ![pic](<${target}>)`);
    const doc = dom(html);
    const a = doc.querySelector("a")!;
    const img = doc.querySelector("img")!;
    expect(a.textContent).toBe("text");
    expect(a.hasAttribute("href")).toBe(kept);
    expect(img.hasAttribute("src")).toBe(kept);
  });

  test("raw HTML is dropped: no script, no event handler", async () => {
    const doc = dom(
      await toHtml(
        '<script>alert(1)</script>\n\n<img src="x" onerror="alert(1)">\n\nok <b onclick="x">b</b>',
      ),
    );
    expect(doc.querySelector("script")).toBeNull();
    expect(doc.querySelector("[onerror], [onclick]")).toBeNull();
    expect(doc.querySelector("img")).toBeNull();
    expect(doc.body.textContent).toContain("ok");
  });

  test("GitHub-flavoured Markdown: table, task list, strikethrough, autolink, footnote", async () => {
    const doc = dom(
      await toHtml(
        "| a |\n|---|\n| b |\n\n- [x] done\n\n~~gone~~ https://e.x/p\n\nnote[^1]\n\n[^1]: foot",
      ),
    );
    expect(doc.querySelector("td")?.textContent).toBe("b");
    expect(doc.querySelector("input[type=checkbox]")).not.toBeNull();
    expect(doc.querySelector("del")?.textContent).toBe("gone");
    expect(doc.querySelector('a[href="https://e.x/p"]')).not.toBeNull();
    expect(doc.querySelector("section[data-footnotes]")).not.toBeNull();
  });

  test.each([
    ["a\nb", false, 0],
    ["a\nb", true, 1],
    ["a\n*b*", true, 1],
    ["a\n\nb", true, 0],
    ["a\n\n\nb\nc\nd", true, 2],
  ])("breaks: %j with breaks=%s has %i <br>", async (markdown, breaks, count) => {
    expect(dom(await toHtml(markdown, { breaks })).querySelectorAll("br")).toHaveLength(count);
  });
});

describe("normalize", () => {
  const safe = (category: string, message: string) => ({
    category,
    severity: "safe",
    message,
    autoFixable: true,
  });

  test("headings aligned to H1 and stepped by one; repeated dividers merged", async () => {
    expect(await normalize("### a\n\n##### b\n\n---\n\n---\n\n***\n")).toEqual({
      markdown: "# a\n\n## b\n\n---\n",
      findings: [
        safe("other", kNormalizeTexts.alignedHeadings(3)),
        safe("other", "Fixed skipped heading levels to step by one."),
        safe("other", "Merged consecutive dividers into one."),
      ],
    });
  });

  test("smart quotes in code are straightened, outside code kept", async () => {
    const result = await normalize("“a” `‘b’`\n\n```js\nx = “y”\n```");
    expect(result.markdown).toBe("“a” `'b'`\n\n```js\nx = \"y\"\n```\n");
    expect(result.findings).toEqual([safe("codeFence", "Straightened smart quotes inside code.")]);
  });

  test("pasted HTML is read as a tree: no script survives, images are not loaded", async () => {
    const result = await normalize(
      '<h2>T</h2><script>alert(1)</script><p>x <b>y</b> <img src="http://h/i.png" onerror="z"></p><ul><li>one</li></ul>',
      {
        fromHtml: true,
      },
    );
    expect(result.markdown).toBe("# T\n\nx **y** ![](http://h/i.png)\n\n- one\n");
    expect(result.findings).toEqual([
      safe("other", "Converted HTML clipboard to Markdown."),
      safe("other", kNormalizeTexts.alignedHeadings(2)),
      {
        category: "image",
        severity: "review",
        message: kAnalyzeTexts.remoteImage,
        autoFixable: false,
      },
    ]);
  });

  test.each([
    "# T\n\n* a\n* b\n\n1. x\n3. y\n\n***\n\n```\ncode\n```\n",
    "| a | b |\n|:-|-:|\n| 1 | 2 |\n\n- [ ] task\n\n~~s~~ and https://x.y\n",
    "> quote\n> more\n\n    indented\n\nText with \\* and _under_ and <br> html.\n",
    "## Skip\n\n#### Deep\n\n---\n---\n\nnote[^1]\n\n[^1]: foot\n",
  ])("is idempotent on %j", async (text) => {
    const once = (await normalize(text)).markdown;
    expect((await normalize(once)).markdown).toBe(once);
  });
});

describe("analyze", () => {
  const review = (category: string, message: string) => ({
    category,
    severity: "review",
    message,
    autoFixable: false,
  });

  test("findings in document order, each distinct one once", () => {
    const tree = parseMarkdown(
      "| 1 | 2 | 3 | 4 | 5 | 6 | 7 |\n|-|-|-|-|-|-|-|\n\n<div>raw</div>\n\n![r](https://x/i.png) ![l](a.png)\n\n```\nno lang\n```\n\n" +
        "```js\nlang\n```\n\n<span>again</span>\n\nref[^n]\n\n[^n]: foot\n",
    );
    const common = [
      review("table", "Wide table (7+ columns) — columns may be clipped in PDF."),
      review("other", "Raw HTML found — it may not render in the target format."),
      review("image", "Remote image link — it may be dropped when embedded."),
      {
        category: "codeFence",
        severity: "safe",
        message: "Code block without a language (no effect on rendering).",
        autoFixable: false,
      },
    ];
    expect(analyze(tree, "pdf")).toEqual(common);
    expect(analyze(tree, "notion")).toEqual([
      ...common,
      {
        category: "footnote",
        severity: "loss",
        message: "Notion does not support footnotes — move them to an endnote.",
        autoFixable: false,
      },
    ]);
    expect(analyze(parseMarkdown("| 1 | 2 | 3 | 4 | 5 | 6 |\n|-|-|-|-|-|-|\n"), "pdf")).toEqual([]);
  });
});
