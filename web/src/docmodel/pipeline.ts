// The unified pipeline: Markdown to safe HTML, and pasted text or HTML to tidy Markdown. These
// libraries have no bounds on hostile input, so pages run this module in a Worker
// (pipeline-runner.ts); Node and the worker call it directly.

import type { Root as HastRoot } from "hast";
import type { Break, Heading, Root, RootContent, Text } from "mdast";
import rehypeParse from "rehype-parse";
import rehypeRemark from "rehype-remark";
import rehypeStringify from "rehype-stringify";
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import remarkRehype from "remark-rehype";
import remarkStringify from "remark-stringify";
import { unified } from "unified";
import { analyze } from "./analyze";
import { walk } from "./tree-walk";
import type { NormalizeFinding } from "./types";
import { dropUnsafeUrls } from "./url-safety";

export type ToHtmlOptions = { breaks?: boolean };
export type NormalizeOptions = { fromHtml?: boolean };
export type NormalizeResult = { markdown: string; findings: NormalizeFinding[] };

export const kNormalizeTexts = {
  convertedHtml: "Converted HTML clipboard to Markdown.",
  straightenedQuotes: "Straightened smart quotes inside code.",
  alignedHeadings: (depth: number) => `Aligned headings to start at H1 (was H${depth}).`,
  steppedHeadings: "Fixed skipped heading levels to step by one.",
  mergedDividers: "Merged consecutive dividers into one.",
} as const;

export function parseMarkdown(markdown: string): Root {
  const processor = unified().use(remarkParse).use(remarkGfm);
  return processor.runSync(processor.parse(markdown)) as Root;
}

/** Every line break inside a text node becomes a hard break; empty pieces go, breaks stay. */
function hardBreaks(tree: Root): void {
  for (const node of walk<{ type: string }>(tree)) {
    const parent = node as { children?: RootContent[] };
    if (!parent.children?.some((child) => child.type === "text" && child.value.includes("\n")))
      continue;
    const children: RootContent[] = [];
    for (const child of parent.children) {
      if (child.type !== "text" || !child.value.includes("\n")) {
        children.push(child);
        continue;
      }
      child.value.split("\n").forEach((piece, k) => {
        if (k > 0) children.push({ type: "break" } as Break);
        if (piece !== "") children.push({ type: "text", value: piece } as Text);
      });
    }
    parent.children = children;
  }
}

export async function toHtmlNow(markdown: string, options: ToHtmlOptions = {}): Promise<string> {
  const tree = parseMarkdown(String(markdown ?? ""));
  if (options.breaks) hardBreaks(tree);
  // Raw HTML in the Markdown is dropped: remark-rehype runs without allowDangerousHtml.
  const html = (await unified().use(remarkRehype).run(tree)) as HastRoot;
  dropUnsafeUrls(html);
  return unified().use(rehypeStringify).stringify(html);
}

function straightenQuotes(tree: Root): boolean {
  let changed = false;
  for (const node of walk<{ type: string }>(tree)) {
    if (node.type !== "code" && node.type !== "inlineCode") continue;
    const code = node as unknown as { value: string };
    const straight = code.value.replace(/[\u201C\u201D]/g, '"').replace(/[\u2018\u2019]/g, "'");
    if (straight !== code.value) {
      code.value = straight;
      changed = true;
    }
  }
  return changed;
}

function headingsOf(tree: Root): Heading[] {
  return [...walk<{ type: string }>(tree)].filter(
    (node): node is Heading => node.type === "heading",
  );
}

function mergeDividers(tree: Root): boolean {
  let merged = false;
  for (const node of walk<{ type: string }>(tree)) {
    const children = (node as { children?: { type: string }[] }).children;
    if (!children) continue;
    for (let k = children.length - 1; k >= 1; k--) {
      if (children[k]!.type === "thematicBreak" && children[k - 1]!.type === "thematicBreak") {
        children.splice(k, 1);
        merged = true;
      }
    }
  }
  return merged;
}

export async function normalizeNow(
  text: string,
  options: NormalizeOptions = {},
): Promise<NormalizeResult> {
  const findings: NormalizeFinding[] = [];
  const safe = (category: NormalizeFinding["category"], message: string): NormalizeFinding => ({
    category,
    severity: "safe",
    message,
    autoFixable: true,
  });
  let tree: Root;
  if (options.fromHtml) {
    // Parsed as a tree: no DOM is involved, so no script runs and no image loads.
    const html = unified()
      .use(rehypeParse, { fragment: true })
      .parse(String(text ?? ""));
    tree = (await unified().use(rehypeRemark).run(html)) as Root;
    findings.push(safe("other", kNormalizeTexts.convertedHtml));
  } else {
    tree = parseMarkdown(String(text ?? ""));
  }
  if (straightenQuotes(tree)) findings.push(safe("codeFence", kNormalizeTexts.straightenedQuotes));
  const headings = headingsOf(tree);
  if (headings.length > 0) {
    const smallest = Math.min(...headings.map((h) => h.depth));
    if (smallest > 1) {
      for (const h of headings) h.depth = Math.max(1, h.depth - (smallest - 1)) as Heading["depth"];
      findings.push(safe("other", kNormalizeTexts.alignedHeadings(smallest)));
    }
    let stepped = false;
    let previous: number | null = null;
    for (const h of headings) {
      if (previous !== null && h.depth > previous + 1) {
        h.depth = (previous + 1) as Heading["depth"];
        stepped = true;
      }
      previous = h.depth;
    }
    if (stepped) findings.push(safe("other", kNormalizeTexts.steppedHeadings));
  }
  if (mergeDividers(tree)) findings.push(safe("other", kNormalizeTexts.mergedDividers));
  findings.push(...analyze(tree, "markdown"));
  const markdown = unified()
    .use(remarkGfm)
    .use(remarkStringify, {
      bullet: "-",
      fences: true,
      incrementListMarker: true,
      rule: "-",
      ruleRepetition: 3,
      listItemIndent: "one",
    })
    .stringify(tree);
  return { markdown: markdown.replace(/\n+$/, "") + "\n", findings };
}

export type PipelineRequest =
  | { op: "toHtml"; text: string; options?: ToHtmlOptions }
  | { op: "normalize"; text: string; options?: NormalizeOptions };

export function runPipeline(request: PipelineRequest): Promise<string | NormalizeResult> {
  return request.op === "toHtml"
    ? toHtmlNow(request.text, request.options)
    : normalizeNow(request.text, request.options);
}
