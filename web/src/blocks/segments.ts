// A large note in parts. The editor library builds and re-checks its whole document on every
// change, which a note of thousands of blocks cannot afford: such a note is cut, between its
// top-level blocks, into segments of a few thousand characters, each edited by an editor of its
// own that is created only when it comes into view. A small note is one segment, the note itself.
// The note's text is the segments' texts joined by the lines that stood between them, so a
// segment never opened, or opened and not edited, is written back as it was loaded.

import {
  closesFence,
  detailsOpen,
  isDetailsClose,
  kFenceOpen,
  kHeading,
  kMathLine,
  type Block,
  type BlockDocument,
  type InlineNode,
} from "../docmodel";
import { readNote, type LoadedNote, type ReadNote } from "./raw-writer";
import { toEditorBlocks } from "./to-editor";

export interface SegmentSize {
  chars: number;
  blocks: number;
}
/** Notes up to these sizes are one segment. */
export const kSegmentThreshold: SegmentSize = { chars: 40_000, blocks: 300 };
/** A segment grows to about this much before a cut. */
export const kSegmentBudget: SegmentSize = { chars: 4_000, blocks: 40 };

export interface NoteSegment {
  /** Top-level blocks [first, end) of the whole note. */
  first: number;
  end: number;
  /** Lines [startLine, endLine) of the whole note. */
  startLine: number;
  endLine: number;
  /** The segment as a note of its own, for its editor and its writer. */
  note(): LoadedNote;
  /** Its blocks' visible text, lower-cased, for finding text in a segment not yet shown. */
  text(): string;
  /** Headings in reading order, nested ones included. */
  headings: number;
  /** Whether a block of this id, at any depth, is in it. */
  has(id: string): boolean;
  /** A guess at its drawn height, in pixels, for the stand-in shown until it is opened. */
  estimatedHeight: number;
}

const kFrontMatterEnd = (lines: string[]) => (lines[0] === "---" ? lines.indexOf("---", 1) : -1);

function inlineText(nodes: readonly InlineNode[] | undefined, out: string[]) {
  for (const node of nodes ?? []) {
    if (node.type === "text") out.push(node.text);
    else if (node.type === "mention") out.push(node.label);
    else for (const part of node.content) out.push(part.text);
  }
}

function blocksText(blocks: readonly Block[], out: string[]) {
  for (const block of blocks) {
    inlineText(block.content, out);
    if (Array.isArray(block.props?.rows))
      for (const row of block.props.rows as unknown[][])
        for (const cell of Array.isArray(row) ? row : []) out.push(String(cell ?? ""));
    out.push("\n");
    if (block.children) blocksText(block.children, out);
  }
}

function countHeadings(blocks: readonly Block[]): number {
  let count = 0;
  for (const block of blocks)
    count += (block.type === "heading" ? 1 : 0) + countHeadings(block.children ?? []);
  return count;
}

function collectIds(blocks: readonly Block[], into: Set<string>) {
  for (const block of blocks) {
    into.add(block.id);
    if (block.children) collectIds(block.children, into);
  }
}

/** Where the note may be cut: before block `k`, when a blank line stands between it and the one before. */
function cuttable(loaded: ReadNote, k: number, frontEnd: number) {
  const before = loaded.spans[k - 1]!;
  const after = loaded.spans[k]!;
  return after.from > before.to && after.from > frontEnd;
}

function segmentOf(loaded: ReadNote, first: number, end: number, last: boolean): NoteSegment {
  const startLine = first === 0 ? 0 : loaded.spans[first]!.from;
  const endLine = last ? loaded.lines.length : loaded.spans[end - 1]!.to;
  const blocks = loaded.doc.blocks.slice(first, end);
  let note: LoadedNote | null = null;
  let text: string | null = null;
  let ids: Set<string> | null = null;
  const lines = endLine - startLine;
  return {
    first,
    end,
    startLine,
    endLine,
    note() {
      if (note) return note;
      const own = loaded.lines.slice(startLine, endLine);
      const doc: BlockDocument = { ...loaded.doc, blocks };
      note = {
        markdown: own.join("\n"),
        doc,
        blocks: toEditorBlocks(blocks),
        lines: own,
        spans: loaded.spans
          .slice(first, end)
          .map((span) => ({ from: span.from - startLine, to: span.to - startLine })),
      };
      return note;
    },
    text() {
      if (text !== null) return text;
      const out: string[] = [];
      blocksText(blocks, out);
      text = out.join("").toLocaleLowerCase();
      return text;
    },
    headings: countHeadings(blocks),
    has(id) {
      if (!ids) collectIds(blocks, (ids = new Set()));
      return ids.has(id);
    },
    estimatedHeight: Math.round(lines * 22 + blocks.length * 8),
  };
}

/** The note's segments: one for a small note, cuts between top-level blocks for a large one. */
export function splitNote(
  loaded: ReadNote,
  threshold = kSegmentThreshold,
  budget = kSegmentBudget,
  firstEnd = 0,
): NoteSegment[] {
  const count = loaded.doc.blocks.length;
  const small = loaded.markdown.length <= threshold.chars && count <= threshold.blocks;
  // Blocks and lines pair up only when the reader gave a span per top-level block.
  if (small || loaded.spans.length !== count || count === 0) {
    // The note itself, mapped whole, as the editor always had it.
    let whole: LoadedNote | null = null;
    const single = segmentOf(loaded, 0, count, true);
    return [
      {
        ...single,
        note: () => (whole ??= { ...loaded, blocks: toEditorBlocks(loaded.doc.blocks) }),
      },
    ];
  }
  // Front matter stays in the first segment, where the writer knows it as one unit.
  const frontEnd = kFrontMatterEnd(loaded.lines);
  const segments: NoteSegment[] = [];
  let first = 0;
  let chars = 0;
  for (let k = 1; k <= count; k++) {
    const span = loaded.spans[k - 1]!;
    for (let line = span.from; line < span.to; line++) chars += loaded.lines[line]!.length + 1;
    if (k === count) break;
    const full = chars >= budget.chars || k - first >= budget.blocks;
    // Past twice the budget a cut is made even where no blank line stands (a long list).
    const forced = chars >= 2 * budget.chars || k - first >= 2 * budget.blocks;
    const asked = segments.length === 0 && k === firstEnd;
    if (
      asked ||
      (k > firstEnd &&
        ((full && cuttable(loaded, k, frontEnd)) || (forced && loaded.spans[k]!.from > frontEnd)))
    ) {
      segments.push(segmentOf(loaded, first, k, false));
      first = k;
      chars = 0;
    }
  }
  segments.push(segmentOf(loaded, first, count, true));
  return segments;
}

/** The note's text, and where each segment starts in it (a left-out segment: where it would). */
function joined(
  loaded: ReadNote,
  segments: readonly NoteSegment[],
  texts: readonly (string | null)[],
): { text: string; starts: number[] } {
  const parts: string[] = [];
  const starts: number[] = [];
  let length = 0;
  let written = 0;
  const push = (part: string) => {
    parts.push(part);
    length += part.length;
  };
  segments.forEach((segment, index) => {
    const last = index === segments.length - 1;
    const own = texts[index] ?? null;
    let text = own ?? loaded.lines.slice(segment.startLine, segment.endLine).join("\n");
    // The writer ends a segment with a line end after a new last block; the joining lines follow.
    if (!last && own !== null && text.endsWith("\n")) text = text.slice(0, -1);
    if (text === "") {
      // A note whose last blocks were all deleted still ends with a line end.
      if (last && written > 0) push("\n");
      starts.push(length);
      return;
    }
    if (written > 0) {
      const joining = loaded.lines.slice(segments[index - 1]!.endLine, segment.startLine);
      push("\n" + joining.map((line) => line + "\n").join(""));
    }
    starts.push(length);
    push(text);
    written++;
  });
  return { text: parts.join(""), starts };
}

/**
 * The note's text from each segment's text (null: as loaded). A segment whose blocks were all
 * deleted leaves out its text and the lines that joined it to the next.
 */
export function joinSegments(
  loaded: ReadNote,
  segments: readonly NoteSegment[],
  texts: readonly (string | null)[],
): string {
  if (texts.every((text) => text === null)) return loaded.lines.join("\n");
  return joined(loaded, segments, texts).text;
}

/** Where segment `index` starts in the text `joinSegments` gives for these texts. */
export function segmentOffset(
  loaded: ReadNote,
  segments: readonly NoteSegment[],
  texts: readonly (string | null)[],
  index: number,
): number {
  return joined(loaded, segments, texts).starts[index] ?? 0;
}

/** The first part of a large note shown before the whole is read: about this much text. */
export const kFirstPart = { chars: 1_500, lines: 60 } as const;

/**
 * Where the first part of a large note can end without reading the rest: the line of a heading
 * after a blank line, outside fenced code, math, toggles and front matter, once the part holds
 * about `kFirstPart`. Null when no such line comes soon enough.
 */
export function firstPartEnd(lines: readonly string[]): number | null {
  let start = 0;
  let chars = 0;
  if (lines[0] === "---") {
    const close = lines.indexOf("---", 1);
    if (close < 0) return null;
    start = close + 1;
    for (let i = 0; i < start; i++) chars += lines[i]!.length + 1;
  }
  let fence: string | null = null;
  let math = false;
  let toggles = 0;
  for (let i = start; i < lines.length; i++) {
    const line = lines[i]!;
    chars += line.length + 1;
    if (chars > 8 * kFirstPart.chars) return null;
    if (fence !== null) {
      if (closesFence(line, fence)) fence = null;
      continue;
    }
    if (math) {
      if (kMathLine.test(line)) math = false;
      continue;
    }
    const enough = chars >= kFirstPart.chars || i >= kFirstPart.lines;
    if (
      enough &&
      toggles === 0 &&
      i > start &&
      lines[i - 1]!.trim() === "" &&
      /^#{1,6}[ \t]/.test(line) &&
      kHeading.test(line)
    )
      return i;
    const open = kFenceOpen.exec(line);
    if (open) fence = open[1]!;
    else if (kMathLine.test(line)) math = true;
    else if (detailsOpen(line) !== null) toggles++;
    else if (isDetailsClose(line) && toggles > 0) toggles--;
  }
  return null;
}

/** A large note's first part, read alone, and a stand-in for the rest, not yet read. */
export interface FirstPart {
  read: ReadNote;
  segments: NoteSegment[];
  /** The first part as read, which the whole note's reading must agree with. */
  head: ReadNote;
  end: number;
}

export function splitFirstPart(markdown: string, threshold = kSegmentThreshold): FirstPart | null {
  if (markdown.length <= threshold.chars) return null;
  const lines = markdown.replace(/\r\n?/g, "\n").split("\n");
  const end = firstPartEnd(lines);
  if (end === null) return null;
  const head = readNote(lines.slice(0, end).join("\n"));
  const count = head.doc.blocks.length;
  if (count === 0 || head.spans.length !== count) return null;
  const first = segmentOf(head, 0, count, false);
  let text: string | null = null;
  const rest: NoteSegment = {
    first: count,
    end: count,
    startLine: end,
    endLine: lines.length,
    note: () => {
      throw new Error("the rest of the note is not read yet");
    },
    text: () => (text ??= lines.slice(end).join("\n").toLocaleLowerCase()),
    headings: 0,
    has: () => false,
    estimatedHeight: Math.round((lines.length - end) * 22),
  };
  return {
    read: { markdown, doc: head.doc, lines, spans: head.spans },
    segments: [first, rest],
    head,
    end,
  };
}

/**
 * The whole note read, its first segment the first part already shown (the same note object, so
 * its editor stays), or null when the whole reading disagrees with the first part's.
 */
export function completeFirstPart(
  part: FirstPart,
  threshold = kSegmentThreshold,
  budget = kSegmentBudget,
): { read: ReadNote; segments: NoteSegment[] } | null {
  const read = readNote(part.read.markdown);
  const count = part.head.doc.blocks.length;
  if (
    read.spans.length !== read.doc.blocks.length ||
    read.spans.length <= count ||
    read.spans[count]!.from !== part.end
  )
    return null;
  for (let k = 0; k < count; k++) {
    const a = read.spans[k]!;
    const b = part.head.spans[k]!;
    if (
      a.from !== b.from ||
      a.to !== b.to ||
      JSON.stringify(read.doc.blocks[k]) !== JSON.stringify(part.head.doc.blocks[k])
    )
      return null;
  }
  const segments = splitNote(read, threshold, budget, count);
  if (segments[0]!.end !== count) return null;
  segments[0] = { ...segments[0]!, note: part.segments[0]!.note };
  return { read, segments };
}
