// The block reader: Markdown text to a BlockDocument, line by line. Each position is decided by
// the first rule that matches; anything else is paragraph text, so every file opens. Containers
// (quotes, list children, toggles) nest to kMaxDepth levels; deeper, their lines are paragraph
// text. Work per level is linear in its lines, so hostile nesting stays bounded.

import { readInline } from "./inline-reader";
import {
  kBreadcrumbLine,
  kColumnsComment,
  kDatabaseComment,
  kTocLine,
  keepMarkerLine,
  trailingKeepMarker,
} from "./keep-markers";
import { kMaxDepth } from "./limits";
import {
  closesFence,
  detailsOpen,
  isBlank,
  isChildIndented,
  isDelimiterRow,
  isDetailsClose,
  isListItem,
  isTableRowStart,
  kBulletItem,
  kCalloutHead,
  kCheckItem,
  kDivider,
  kFenceOpen,
  kHeading,
  kMathLine,
  kNumberedItem,
  kQuotePrefix,
  kQuoteStart,
  leadingWhite,
  mediaLine,
  splitRow,
  trimInlineLine,
  type MediaLine,
} from "./line-shapes";
import type { Block, BlockDocument } from "./types";

class Ids {
  private counter = 0;
  next(): string {
    return "b" + String(this.counter++).padStart(6, "0");
  }
}

export function splitLines(markdown: string): string[] {
  const lines = markdown.replace(/\r\n?/g, "\n").split("\n");
  if (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  return lines;
}

export function fromMarkdown(markdown: string): BlockDocument {
  const lines = splitLines(markdown);
  return { version: 1, blocks: readBlocks(lines, 0, lines.length, 0, new Ids()) };
}

/** The lines each top-level block was read from: `from` inclusive, `to` exclusive (0-based). */
export interface LineSpan {
  from: number;
  to: number;
}

/** `fromMarkdown` with the source lines of every top-level block, for writers that keep raw text. */
export function fromMarkdownWithSpans(markdown: string): {
  doc: BlockDocument;
  lines: string[];
  spans: LineSpan[];
} {
  const lines = splitLines(markdown);
  const spans: LineSpan[] = [];
  const blocks = readBlocks(lines, 0, lines.length, 0, new Ids(), spans);
  return { doc: { version: 1, blocks }, lines, spans };
}

function readBlocks(
  lines: string[],
  from: number,
  to: number,
  depth: number,
  ids: Ids,
  spans?: LineSpan[],
): Block[] {
  const blocks: Block[] = [];
  const nestable = depth < kMaxDepth;
  let i = from;
  let start = from;
  // Each pass reads at most one block; the pass after it knows where that block ended.
  const noteSpan = () => {
    if (spans && spans.length < blocks.length) spans.push({ from: start, to: i });
    start = i;
  };
  while (i < to) {
    noteSpan();
    const line = lines[i]!;
    // 1. blank
    if (isBlank(line)) {
      i++;
      continue;
    }
    // 2. fenced code
    const fence = kFenceOpen.exec(line);
    if (fence) {
      const run = fence[1]!;
      let j = i + 1;
      while (j < to && !closesFence(lines[j]!, run)) j++;
      blocks.push({
        id: ids.next(),
        type: "codeBlock",
        props: { language: fence[2]!.trim() },
        content: [{ type: "text", text: lines.slice(i + 1, j).join("\n") }],
      });
      i = Math.min(j + 1, to);
      continue;
    }
    // 3. math
    if (kMathLine.test(line)) {
      let j = i + 1;
      while (j < to && !kMathLine.test(lines[j]!)) j++;
      blocks.push({
        id: ids.next(),
        type: "math",
        content: [{ type: "text", text: lines.slice(i + 1, j).join("\n") }],
      });
      i = Math.min(j + 1, to);
      continue;
    }
    // 4. table of contents, breadcrumb
    if (kTocLine.test(line) || kBreadcrumbLine.test(line)) {
      blocks.push({ id: ids.next(), type: kTocLine.test(line) ? "tableOfContents" : "breadcrumb" });
      i++;
      continue;
    }
    // 5. column list
    const columns = kColumnsComment.exec(line);
    if (columns) {
      const id = ids.next();
      blocks.push({
        id: trailingKeepMarker(line)?.id ?? id,
        type: "columnList",
        props: { columnCount: Number(columns[1]) },
      });
      i++;
      continue;
    }
    // 6. database view
    const database = kDatabaseComment.exec(line);
    if (database) {
      ids.next();
      blocks.push({ id: trailingKeepMarker(line)?.id ?? database[1]!, type: "database" });
      i++;
      continue;
    }
    // 7. a stray keep marker
    if (keepMarkerLine(line)) {
      i++;
      continue;
    }
    // 8. toggle
    const summary = nestable ? detailsOpen(line) : null;
    if (summary !== null) {
      const close = Math.min(toggleEnds(lines).get(i) ?? to, to);
      const block: Block = {
        id: ids.next(),
        type: "toggle",
        content: readInline(trimInlineLine(summary)),
      };
      const children = readBlocks(lines, i + 1, close, depth + 1, ids);
      if (children.length > 0) block.children = children;
      blocks.push(block);
      i = Math.min(close + 1, to);
      continue;
    }
    // 9. heading
    const heading = kHeading.exec(line);
    if (heading) {
      blocks.push({
        id: ids.next(),
        type: "heading",
        props: { level: heading[1]!.length },
        content: readInline(trimInlineLine(heading[2] ?? "")),
      });
      i++;
      continue;
    }
    // 10. divider
    if (kDivider.test(line)) {
      blocks.push({ id: ids.next(), type: "divider" });
      i++;
      continue;
    }
    // 11. quote or callout
    if (nestable && kQuoteStart.test(line)) {
      const stripped: string[] = [];
      let j = i;
      while (j < to && kQuoteStart.test(lines[j]!)) {
        const l = lines[j]!;
        stripped.push(l.slice(kQuotePrefix.exec(l)![0].length));
        j++;
      }
      const first = stripped[0]!;
      const callout = kCalloutHead.exec(trimInlineLine(first));
      const block: Block = callout
        ? {
            id: ids.next(),
            type: "callout",
            props: { kind: callout[1]!.toLowerCase() },
            content: readInline(trimInlineLine(callout[2] ?? "")),
          }
        : { id: ids.next(), type: "quote", content: readInline(trimInlineLine(first)) };
      const rest = stripped.slice(1);
      const children = readBlocks(rest, 0, rest.length, depth + 1, ids);
      if (children.length > 0) block.children = children;
      blocks.push(block);
      i = j;
      continue;
    }
    // 12. list items
    if (nestable) {
      const item = listItem(line, ids);
      if (item) {
        let j = i + 1;
        let last = i;
        while (j < to) {
          const l = lines[j]!;
          if (isBlank(l)) j++;
          else if (isChildIndented(l)) last = j++;
          else break;
        }
        if (last > i) {
          const childLines = dedent(lines.slice(i + 1, last + 1));
          const children = readBlocks(childLines, 0, childLines.length, depth + 1, ids);
          if (children.length > 0) item.children = children;
        }
        blocks.push(item);
        i = last + 1;
        continue;
      }
    }
    // 13. table
    if (isTableRowStart(line) && i + 1 < to && isDelimiterRow(lines[i + 1]!)) {
      const id = ids.next();
      const rows = [splitRow(line)];
      let j = i + 2;
      while (j < to && isTableRowStart(lines[j]!)) rows.push(splitRow(lines[j++]!));
      let width = 1;
      for (const row of rows) width = Math.max(width, row.length);
      for (const row of rows) while (row.length < width) row.push("");
      const marker = j < to ? keepMarkerLine(lines[j]!) : null;
      if (marker) j++;
      blocks.push({ id: marker?.id ?? id, type: "table", props: { rows } });
      i = j;
      continue;
    }
    // 14. media line
    const media = mediaLine(line);
    if (media) {
      ids.next();
      blocks.push(mediaBlock(media));
      i++;
      continue;
    }
    // 15. paragraph
    // Parts are joined once at the end: asking a growing string for its last character would
    // flatten it on every line.
    const first = trimInlineLine(line);
    const parts = [first];
    let lastCode = first.charCodeAt(first.length - 1);
    let j = i + 1;
    while (j < to && !isBlank(lines[j]!) && !startsBlock(lines, j, to, nestable)) {
      const next = trimInlineLine(lines[j]!);
      if (!joinsTight(lastCode, next.charCodeAt(0))) parts.push(" ");
      parts.push(next);
      lastCode = next.charCodeAt(next.length - 1);
      j++;
    }
    // Text that reads as nothing (an empty "****", say) makes no paragraph.
    const content = readInline(parts.join(""));
    if (content.length > 0) blocks.push({ id: ids.next(), type: "paragraph", content });
    i = j;
  }
  noteSpan();
  return blocks;
}

function listItem(line: string, ids: Ids): Block | null {
  const check = kCheckItem.exec(line);
  if (check) {
    return {
      id: ids.next(),
      type: "checkListItem",
      props: { checked: check[1] !== " " },
      content: readInline(trimInlineLine(check[2] ?? "")),
    };
  }
  const bullet = kBulletItem.exec(line);
  if (bullet)
    return {
      id: ids.next(),
      type: "bulletListItem",
      content: readInline(trimInlineLine(bullet[1] ?? "")),
    };
  const numbered = kNumberedItem.exec(line);
  if (numbered)
    return {
      id: ids.next(),
      type: "numberedListItem",
      content: readInline(trimInlineLine(numbered[1] ?? "")),
    };
  return null;
}

/**
 * Child lines lose the leading white space they all share, counted in characters. Each line is
 * scanned only as far as the smallest indentation so far, so deep indentation costs nothing at
 * every level it passes through.
 */
function dedent(lines: string[]): string[] {
  let common = Infinity;
  for (const line of lines) {
    if (isBlank(line)) continue;
    const cap = Math.min(common, line.length);
    let k = 0;
    while (k < cap) {
      const c = line.charCodeAt(k);
      if (c !== 32 && c !== 9) break;
      k++;
    }
    common = k;
  }
  return common === Infinity || common === 0 ? lines : lines.map((line) => line.slice(common));
}

function mediaBlock(media: MediaLine): Block {
  const { marker, target, text } = media;
  const attachment = target.startsWith("attachment://")
    ? target.slice("attachment://".length)
    : null;
  if (media.image) {
    return attachment !== null
      ? { id: marker.id, type: "image", props: { attachmentId: attachment, name: text } }
      : { id: marker.id, type: "image", props: { url: target, name: text } };
  }
  if (attachment !== null) {
    const type = marker.kind === "video" || marker.kind === "audio" ? marker.kind : "file";
    return { id: marker.id, type, props: { attachmentId: attachment, name: text } };
  }
  return { id: marker.id, type: "embed", props: { url: target, title: text } };
}

/** Whether line `j` would open a block of its own, which ends a paragraph above it. */
function startsBlock(lines: string[], j: number, to: number, nestable: boolean): boolean {
  const line = lines[j]!;
  if (kFenceOpen.test(line) || kMathLine.test(line)) return true;
  if ((nestable && detailsOpen(line) !== null) || isDetailsClose(line)) return true;
  if (kHeading.test(line) || kDivider.test(line)) return true;
  if (nestable && (kQuoteStart.test(line) || isListItem(line))) return true;
  if (line.trimStart().startsWith("<!--")) return true;
  if (isTableRowStart(line) && j + 1 < to && isDelimiterRow(lines[j + 1]!)) return true;
  return mediaLine(line) !== null;
}

function isCjk(c: number): boolean {
  return (
    (c >= 0x1100 && c <= 0x11ff) ||
    (c >= 0x2e80 && c <= 0x303f) ||
    (c >= 0x3040 && c <= 0x30ff) ||
    (c >= 0x3130 && c <= 0x318f) ||
    (c >= 0x31f0 && c <= 0x31ff) ||
    (c >= 0x3400 && c <= 0x4dbf) ||
    (c >= 0x4e00 && c <= 0x9fff) ||
    (c >= 0xa960 && c <= 0xa97f) ||
    (c >= 0xac00 && c <= 0xd7ff) ||
    (c >= 0xf900 && c <= 0xfaff) ||
    (c >= 0xff00 && c <= 0xff9f)
  );
}

function joinsTight(last: number, first: number): boolean {
  return isCjk(last) || isCjk(first);
}

const kToggleEnds = new WeakMap<string[], Map<number, number>>();

/**
 * Closing line of each toggle opened in `lines`, found in one pass and kept for the array: nested
 * toggles read sub-ranges of the same lines, and an opener's partner depends only on the lines
 * after it, so one pass serves every level. Openers and closers pair up like brackets; lines
 * inside fenced code or math are not counted, so code that shows a "</details>" line stays code.
 * A toggle without a closer runs to the end of its range.
 */
function toggleEnds(lines: string[]): Map<number, number> {
  const known = kToggleEnds.get(lines);
  if (known) return known;
  const ends = new Map<number, number>();
  const open: number[] = [];
  let fence: string | null = null;
  let inMath = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!;
    if (fence !== null) {
      if (closesFence(line, fence)) fence = null;
      continue;
    }
    if (inMath) {
      if (kMathLine.test(line)) inMath = false;
      continue;
    }
    if (leadingWhite(line) > 3) continue;
    const f = kFenceOpen.exec(line);
    if (f) fence = f[1]!;
    else if (kMathLine.test(line)) inMath = true;
    else if (detailsOpen(line) !== null) open.push(i);
    else if (isDetailsClose(line)) {
      const opener = open.pop();
      if (opener !== undefined) ends.set(opener, i);
    }
  }
  kToggleEnds.set(lines, ends);
  return ends;
}
