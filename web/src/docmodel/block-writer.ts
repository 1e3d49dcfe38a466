// The block writer: a BlockDocument back to Markdown that the block reader reads to the same
// blocks (modulo the documented losses). Nesting past kMaxDepth is written as following blocks,
// the way the reader would read it, so deep documents neither overflow the stack nor grow
// quadratically in their prefixes.

import { keepMarker } from "./keep-markers";
import { escapeMarkdownText, writeLineText, writeMediaTarget } from "./inline-writer";
import { kMaxDepth } from "./limits";
import type { Block, BlockDocument, ToMarkdownOptions } from "./types";

const kListTypes = new Set(["bulletListItem", "numberedListItem", "checkListItem"]);
/** Types whose children are written inside them; other blocks' children follow them. */
const kNestingTypes = new Set([
  "bulletListItem",
  "numberedListItem",
  "checkListItem",
  "toggle",
  "quote",
  "callout",
]);
const kBlockStart =
  /^(?:#{1,6}(?:[ \t]|$)|[-+](?:[ \t]|$)|\d+[.)](?:[ \t]|$)|>|\||\$\$ *$|-{3,} *$)/;

export function toMarkdown(doc: BlockDocument, options: ToMarkdownOptions = {}): string {
  const out: string[] = [];
  writeBlocks(doc?.blocks ?? [], 0, options, kTopFrame, out);
  return out.length === 0 ? "" : out.join("\n") + "\n";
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

/**
 * Where lines land: a non-empty line gets `prefix` ("> " per quote, "  " per list level), an
 * empty one `empty` (quotes mark theirs with ">"). Lines are built once with their whole
 * prefix, so deep nesting costs no rewriting of what lies inside.
 */
type Frame = { prefix: string; empty: string };
const kTopFrame: Frame = { prefix: "", empty: "" };

function innerFrame(frame: Frame, prefix: string, empty: string): Frame {
  return {
    prefix: frame.prefix + prefix,
    empty: empty === "" ? frame.empty : frame.prefix + empty,
  };
}

function emit(out: string[], frame: Frame, text: string): void {
  for (const line of text.split("\n")) out.push(line === "" ? frame.empty : frame.prefix + line);
}

function writeBlocks(
  blocks: readonly Block[],
  depth: number,
  options: ToMarkdownOptions,
  frame: Frame,
  out: string[],
): void {
  let previousList = false;
  let wrote = false;
  for (const { block, bare } of writingOrder(blocks, depth >= kMaxDepth)) {
    const lines: string[] = [];
    writeBlockInto(block, bare, depth, options, frame, lines);
    if (lines.length === 0) continue;
    const list = kListTypes.has(block.type);
    if (wrote && !(previousList && list)) out.push(frame.empty);
    for (const line of lines) out.push(line);
    wrote = true;
    previousList = list;
  }
}

function hasChildren(block: Block, bare: boolean): boolean {
  return !bare && Array.isArray(block.children) && block.children.length > 0;
}

function writeBlockInto(
  block: Block,
  bare: boolean,
  depth: number,
  options: ToMarkdownOptions,
  frame: Frame,
  out: string[],
): void {
  switch (block.type) {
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
      emit(out, frame, marker + writeLineText(block.content, options));
      if (hasChildren(block, bare))
        writeBlocks(block.children!, depth + 1, options, innerFrame(frame, "  ", ""), out);
      return;
    }
    case "toggle":
      emit(out, frame, `<details><summary>${writeLineText(block.content, options)}</summary>`);
      out.push(frame.empty);
      if (hasChildren(block, bare)) {
        writeBlocks(block.children!, depth + 1, options, frame, out);
        out.push(frame.empty);
      }
      emit(out, frame, "</details>");
      return;
    case "quote":
    case "callout": {
      let first = writeLineText(block.content, options);
      if (block.type === "callout") {
        const kind = String(prop<string>(block, "kind") || "note").toUpperCase();
        first = first === "" ? `[!${kind}]` : `[!${kind}] ${first}`;
      }
      const quoted = innerFrame(frame, "> ", ">");
      emit(out, quoted, first);
      if (hasChildren(block, bare)) {
        out.push(quoted.empty);
        writeBlocks(block.children!, depth + 1, options, quoted, out);
      }
      return;
    }
    default: {
      const text = writeBlock(block, options);
      if (text !== "") emit(out, frame, text);
    }
  }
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

/**
 * Backticks, one more than the longest run of three or more opening a code line. An info text
 * holding a backtick would run into a backtick fence, so that block gets a "~" fence instead.
 */
function codeFence(code: string, language: string): string {
  const mark = language.includes("`") ? "~" : "`";
  const opening = mark === "`" ? /^ *(`{3,})/gm : /^ *(~{3,})/gm;
  let longest = 0;
  for (const match of code.matchAll(opening)) longest = Math.max(longest, match[1]!.length);
  return mark.repeat(Math.max(3, longest + 1));
}

function cellText(cell: unknown): string {
  return String(cell ?? "")
    .replace(/[\\|]/g, "\\$&")
    .replace(/\r\n?|\n/g, " ");
}

function table(block: Block): string {
  const given = prop<unknown[]>(block, "rows");
  const rows =
    Array.isArray(given) && given.length > 0
      ? given.map((row) => (Array.isArray(row) ? row : []))
      : [[""]];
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
  if (attachmentId)
    return options.attachmentHref?.(attachmentId, block) ?? "attachment://" + attachmentId;
  const url = prop<string>(block, "url");
  return url ?? "attachment://";
}

function media(block: Block, options: ToMarkdownOptions): string {
  const target = writeMediaTarget(mediaTarget(block, options));
  const name = prop<string>(block, "name");
  const caption = prop<string>(block, "caption");
  if (block.type === "image")
    return `![${escapeMarkdownText(caption || name || "")}](${target}) ${keepMarker(block.id)}`;
  const text = name || caption || prop<string>(block, "attachmentId") || "";
  const kind = block.type === "video" || block.type === "audio" ? block.type : undefined;
  return `[${escapeMarkdownText(text)}](${target}) ${keepMarker(block.id, kind)}`;
}

/** A block without nested blocks of its own, as text. */
function writeBlock(block: Block, options: ToMarkdownOptions): string {
  switch (block.type) {
    case "paragraph":
      return paragraph(block, options);
    case "heading": {
      const raw = Number(prop<number>(block, "level") ?? 1);
      const level = Number.isFinite(raw) ? Math.min(6, Math.max(1, Math.round(raw))) : 1;
      const text = writeLineText(block.content, options);
      return "#".repeat(level) + (text === "" ? "" : " " + text);
    }
    case "divider":
      return "---";
    case "math":
      return `$$\n${textOf(block)}\n$$`;
    case "codeBlock": {
      const code = textOf(block);
      const language = String(prop<string>(block, "language") ?? "");
      const fence = codeFence(code, language);
      // After a "~" fence a space keeps an info text that starts with "~" apart from the fence.
      const info = fence.startsWith("~") ? " " + language : language;
      return `${fence}${info}\n${code}\n${fence}`;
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
      return `[${escapeMarkdownText(title)}](${writeMediaTarget(url)}) ${keepMarker(block.id)}`;
    }
    case "database":
      return `<!-- db:${block.id} --> ${keepMarker(block.id)}`;
    case "columnList": {
      const count =
        prop<number>(block, "columnCount") ??
        (Array.isArray(block.children) ? block.children.length : 0);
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
