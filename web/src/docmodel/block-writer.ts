// The block writer: a BlockDocument back to Markdown that the block reader reads to the same
// blocks (modulo the documented losses). Nesting past kMaxDepth is written as following blocks,
// the way the reader would read it, so deep documents neither overflow the stack nor grow
// quadratically in their prefixes.

import { keepMarker } from "./keep-markers";
import { escapeMarkdownText, writeInline, writeLineText, writeTarget } from "./inline-writer";
import { kMaxDepth } from "./limits";
import type { Block, BlockDocument, ToMarkdownOptions } from "./types";

const kListTypes = new Set(["bulletListItem", "numberedListItem", "checkListItem"]);
/** Types whose children are written inside them; other blocks' children follow them. */
const kNestingTypes = new Set(["bulletListItem", "numberedListItem", "checkListItem", "toggle", "quote", "callout"]);
const kBlockStart = /^(?:#{1,6}(?:[ \t]|$)|[-+](?:[ \t]|$)|\d+[.)](?:[ \t]|$)|>|\||\$\$ *$|-{3,} *$)/;

export function toMarkdown(doc: BlockDocument, options: ToMarkdownOptions = {}): string {
  const out = writeBlocks(doc?.blocks ?? [], 0, options);
  return out === "" ? "" : out + "\n";
}

type Item = { block: Block; bare: boolean };

/**
 * The blocks in writing order: column lists give their line and then their columns' contents,
 * blocks without a nested form are followed by their children, and past the depth bound every
 * block is followed by its children. Iterative, so deep trees cost no stack.
 */
function* writingOrder(blocks: readonly Block[], flatten: boolean): Generator<Item> {
  const stack: { list: readonly Block[]; at: number }[] = [{ list: blocks, at: 0 }];
  while (stack.length > 0) {
    const top = stack[stack.length - 1]!;
    if (top.at >= top.list.length) {
      stack.pop();
      continue;
    }
    const block = top.list[top.at++]!;
    if (!block || typeof block !== "object") continue;
    const children = Array.isArray(block.children) ? block.children : [];
    if (block.type === "column") {
      stack.push({ list: children, at: 0 });
      continue;
    }
    const nests = !flatten && kNestingTypes.has(block.type);
    yield { block, bare: !nests };
    if (!nests && children.length > 0) stack.push({ list: children, at: 0 });
  }
}

function writeBlocks(blocks: readonly Block[], depth: number, options: ToMarkdownOptions): string {
  let out = "";
  let previousList = false;
  for (const { block, bare } of writingOrder(blocks, depth >= kMaxDepth)) {
    const text = writeBlock(block, bare, depth, options);
    if (text === "") continue;
    const list = kListTypes.has(block.type);
    if (out !== "") out += previousList && list ? "\n" : "\n\n";
    out += text;
    previousList = list;
  }
  return out;
}

function childrenText(block: Block, bare: boolean, depth: number, options: ToMarkdownOptions): string {
  if (bare || !Array.isArray(block.children) || block.children.length === 0) return "";
  return writeBlocks(block.children, depth + 1, options);
}

function prop<T>(block: Block, name: string): T | undefined {
  return block.props?.[name] as T | undefined;
}

function textOf(block: Block): string {
  return (block.content ?? []).map((node) => (node.type === "text" ? node.text : "")).join("");
}

function paragraph(block: Block, options: ToMarkdownOptions): string {
  const text = writeLineText(block.content, options);
  if (kBlockStart.test(text)) return "\\" + text;
  // A code span of three or more backticks at a line's start would read as a fence; an empty
  // underline in front reads as nothing.
  if (/^`{3,}/.test(text)) return "<u></u>" + text;
  return text;
}

function codeFence(code: string): string {
  let longest = 0;
  for (const match of code.matchAll(/^ *(`{3,})/gm)) longest = Math.max(longest, match[1]!.length);
  return "`".repeat(Math.max(3, longest + 1));
}

function cellText(cell: unknown): string {
  return String(cell ?? "").replace(/[\\|]/g, "\\$&").replace(/\r\n?|\n/g, " ");
}

function table(block: Block): string {
  const given = prop<unknown[]>(block, "rows");
  const rows = Array.isArray(given) && given.length > 0 ? given.map((row) => (Array.isArray(row) ? row : [])) : [[""]];
  // Width of the widest row, so no cell is dropped.
  let width = 1;
  for (const row of rows) width = Math.max(width, row.length);
  const line = (cells: string[]) => `| ${cells.join(" | ")} |`;
  const lines = rows.map((row) => line(Array.from({ length: width }, (_, k) => cellText(row[k]))));
  lines.splice(1, 0, line(Array.from({ length: width }, () => "---")));
  return lines.join("\n") + "\n" + keepMarker(block.id);
}

function mediaTarget(block: Block, options: ToMarkdownOptions): string {
  const attachmentId = prop<string>(block, "attachmentId");
  if (attachmentId) return options.attachmentHref?.(attachmentId, block) ?? "attachment://" + attachmentId;
  const url = prop<string>(block, "url");
  return url ?? "attachment://";
}

function media(block: Block, options: ToMarkdownOptions): string {
  const target = writeTarget(mediaTarget(block, options));
  const name = prop<string>(block, "name");
  const caption = prop<string>(block, "caption");
  if (block.type === "image") return `![${escapeMarkdownText(caption || name || "")}](${target}) ${keepMarker(block.id)}`;
  const text = name || caption || prop<string>(block, "attachmentId") || "";
  const kind = block.type === "video" || block.type === "audio" ? block.type : undefined;
  return `[${escapeMarkdownText(text)}](${target}) ${keepMarker(block.id, kind)}`;
}

function prefixLines(text: string, prefix: string, emptyAs: string): string {
  return text
    .split("\n")
    .map((line) => (line === "" ? emptyAs : prefix + line))
    .join("\n");
}

function quoted(first: string, children: string): string {
  return prefixLines(children === "" ? first : `${first}\n\n${children}`, "> ", ">");
}

function writeBlock(block: Block, bare: boolean, depth: number, options: ToMarkdownOptions): string {
  switch (block.type) {
    case "paragraph":
      return paragraph(block, options);
    case "heading": {
      const raw = Number(prop<number>(block, "level") ?? 1);
      const level = Number.isFinite(raw) ? Math.min(6, Math.max(1, Math.round(raw))) : 1;
      const text = writeLineText(block.content, options);
      return "#".repeat(level) + (text === "" ? "" : " " + text);
    }
    case "bulletListItem":
    case "numberedListItem":
    case "checkListItem": {
      const marker =
        block.type === "bulletListItem"
          ? "- "
          : block.type === "numberedListItem"
            ? "1. "
            : prop<boolean>(block, "checked") === true
              ? "- [x] "
              : "- [ ] ";
      const children = childrenText(block, bare, depth, options);
      const head = marker + writeLineText(block.content, options);
      return children === "" ? head : head + "\n" + prefixLines(children, "  ", "");
    }
    case "toggle": {
      const head = `<details><summary>${writeLineText(block.content, options)}</summary>`;
      const children = childrenText(block, bare, depth, options);
      return children === "" ? `${head}\n\n</details>` : `${head}\n\n${children}\n\n</details>`;
    }
    case "quote":
      return quoted(writeLineText(block.content, options), childrenText(block, bare, depth, options));
    case "callout": {
      const kind = String(prop<string>(block, "kind") || "note").toUpperCase();
      const text = writeLineText(block.content, options);
      return quoted(text === "" ? `[!${kind}]` : `[!${kind}] ${text}`, childrenText(block, bare, depth, options));
    }
    case "divider":
      return "---";
    case "math":
      return `$$\n${textOf(block)}\n$$`;
    case "codeBlock": {
      const code = textOf(block);
      const fence = codeFence(code);
      return `${fence}${String(prop<string>(block, "language") ?? "")}\n${code}\n${fence}`;
    }
    case "table":
      return table(block);
    case "image":
    case "file":
    case "video":
    case "audio":
      return media(block, options);
    case "embed": {
      const url = String(prop<string>(block, "url") ?? "");
      const title = prop<string>(block, "title") || url;
      return `[${escapeMarkdownText(title)}](${writeTarget(url)}) ${keepMarker(block.id)}`;
    }
    case "database":
      return `<!-- db:${block.id} --> ${keepMarker(block.id)}`;
    case "columnList": {
      const count = prop<number>(block, "columnCount") ?? (Array.isArray(block.children) ? block.children.length : 0);
      return `<!-- cols:${count} --> ${keepMarker(block.id)}`;
    }
    case "tableOfContents":
      return "<!-- toc -->";
    case "breadcrumb":
      return "<!-- breadcrumb -->";
    default:
      return String(block.type ?? "");
  }
}

export { writeInline };
