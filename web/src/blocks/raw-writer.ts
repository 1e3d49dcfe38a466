// Writing the block editor's document back to Markdown while keeping what the user did not touch.
// At load every top-level block remembers its source lines and a fingerprint; a block whose
// fingerprint is unchanged is written as it was typed, and so is the text between two unchanged
// neighbours. Only changed or new blocks go through `toMarkdown`. Opening and closing a note
// without edits therefore writes the loaded text back byte for byte.

import {
  fromMarkdownWithSpans,
  toMarkdown,
  type Block,
  type BlockDocument,
  type LineSpan,
} from "../docmodel";
import type { EditorBlock } from "./editor-types";
import { fromEditorBlock, fromEditorBlocks, uniqueTopIds } from "./from-editor";
import { stripMarkers } from "./markers";
import { toEditorBlocks } from "./to-editor";

const kListTypes = new Set(["bulletListItem", "numberedListItem", "checkListItem"]);
const kResultKinds = new Set([
  "orvane-summary",
  "orvane-key-points",
  "orvane-action-items",
  "orvane-meeting-notes",
]);
const kListMarker = /^([ \t]*)([-*+]|\d{1,9}[.)])(?=[ \t]|$)/;

/** A note as the block editor loads it. */
export interface LoadedNote {
  /** The text as stored, markers included. */
  markdown: string;
  /** What the editor shows: markers stripped, read by the block reader. */
  doc: BlockDocument;
  blocks: EditorBlock[];
  lines: string[];
  spans: LineSpan[];
}

/** A note read, not yet mapped to the library's blocks. */
export type ReadNote = Omit<LoadedNote, "blocks">;

export function readNote(markdown: string): ReadNote {
  const { doc, spans } = fromMarkdownWithSpans(stripMarkers(markdown));
  // Markers never span lines, so the stripped text's line numbers are the stored text's.
  const lines = markdown.replace(/\r\n?/g, "\n").split("\n");
  return { markdown, doc, lines, spans };
}

export function loadNote(markdown: string): LoadedNote {
  const read = readNote(markdown);
  return { ...read, blocks: toEditorBlocks(read.doc.blocks) };
}

function withFixedIds(block: Block): Block {
  const copy: Block = { ...block, id: "x" };
  if (block.children) copy.children = block.children.map(withFixedIds);
  return copy;
}

/** A block's written form with every id the same, so a new id alone is no change. */
export function fingerprint(block: Block): string {
  return toMarkdown({ version: 1, blocks: [withFixedIds(block)] });
}

const written = (block: Block) => toMarkdown({ version: 1, blocks: [block] }).replace(/\n$/, "");

interface Remembered {
  index: number;
  print: string;
  raw: string;
  type: string;
}

/** The first lines "---" … "---": one unit, whose blocks are kept or written together. */
function frontMatterEnd(lines: string[], spans: LineSpan[]): number {
  if (lines[0] !== "---") return 0;
  const close = lines.indexOf("---", 1);
  if (close < 0) return 0;
  let count = 0;
  while (count < spans.length && spans[count]!.to <= close + 1) count++;
  return count > 0 && spans[count - 1]!.to === close + 1 ? count : 0;
}

export interface WrittenNote {
  doc: BlockDocument;
  markdown: string;
  /** Where a top-level block's text starts in `markdown` (by the written model's ids), or null. */
  offsetOf(id: string): number | null;
}

export interface RawWriter {
  /** The Markdown for the editor's current document, and the model it was written from. */
  write(current: readonly EditorBlock[]): WrittenNote;
}

/**
 * `baseline` is the editor's document right after it was created from `loaded`: the library may
 * have added defaults, so it, not the reader's output, is what "unchanged" compares against.
 */
export function createRawWriter(loaded: LoadedNote, baseline: readonly EditorBlock[]): RawWriter {
  const base = fromEditorBlocks(baseline).blocks;
  const remembered = new Map<string, Remembered>();
  // Only when the editor holds one block per block read can blocks and lines be paired.
  const paired = base.length === loaded.spans.length;
  if (paired) {
    base.forEach((block, index) => {
      const span = loaded.spans[index]!;
      remembered.set(block.id, {
        index,
        print: fingerprint(block),
        raw: loaded.lines.slice(span.from, span.to).join("\n"),
        type: block.type,
      });
    });
  }
  const byIndex = paired ? base.map((block) => remembered.get(block.id)) : [];
  // The editor hands out the same block object for a block it did not change, so unchanged
  // blocks cost nothing to recognise and changed ones are mapped once.
  const baseIndex = new Map<object, number>();
  if (paired) baseline.forEach((block, index) => baseIndex.set(block, index));
  const cache = new WeakMap<object, { model: Block; print: string }>();
  const mapped = (block: EditorBlock) => {
    let entry = cache.get(block);
    if (!entry) {
      const model = fromEditorBlock(block);
      entry = { model, print: fingerprint(model) };
      cache.set(block, entry);
    }
    return entry;
  };
  const frontCount = paired ? frontMatterEnd(loaded.lines, loaded.spans) : 0;
  const frontIds = new Set(base.slice(0, frontCount).map((block) => block.id));
  const between = (a: number, b: number) =>
    loaded.lines.slice(loaded.spans[a]!.to, loaded.spans[b]!.from);
  const trailing =
    paired && loaded.spans.length > 0
      ? loaded.lines.slice(loaded.spans[loaded.spans.length - 1]!.to)
      : [];

  /** A changed block, keeping its own list marker and a result callout's lower-case kind. */
  const rewrite = (block: Block, before: Remembered | undefined) => {
    let text = written(block);
    const kind = block.type === "callout" ? String(block.props?.kind ?? "") : "";
    if (kResultKinds.has(kind)) text = text.replace(/^> \[![^\]]*\]/, `> [!${kind}]`);
    if (before && before.type === block.type && kListTypes.has(block.type)) {
      const own = kListMarker.exec(before.raw);
      const now = kListMarker.exec(text);
      const numbered = (marker: string) => /\d/.test(marker);
      if (own && now && numbered(own[2]!) === numbered(now[2]!))
        text = own[2]! + text.slice(now[0].length);
    }
    return text;
  };

  return {
    write(current) {
      const entries = current.map((block) => {
        const at = baseIndex.get(block);
        return at !== undefined
          ? { model: base[at]!, print: null, same: byIndex[at] }
          : { ...mapped(block), same: undefined };
      });
      // Ids are made unique first: a repeated id names the loaded block it was deduplicated to.
      const blocks = uniqueTopIds(entries.map((entry) => entry.model));
      const kept = entries.map((entry, index) => {
        if (entry.same) return entry.same;
        const before = remembered.get(blocks[index]!.id);
        return before !== undefined && before.print === entry.print ? before : undefined;
      });
      const doc: BlockDocument = { version: 1, blocks };
      const wholeKept =
        blocks.length === base.length && kept.every((entry, index) => entry?.index === index);
      if (wholeKept) {
        const markdown = loaded.lines.join("\n");
        const offsetOf = (id: string) => {
          const index = blocks.findIndex((block) => block.id === id);
          if (index < 0) return null;
          let at = 0;
          for (let line = 0; line < loaded.spans[index]!.from; line++)
            at += loaded.lines[line]!.length + 1;
          return at;
        };
        return { doc, markdown, offsetOf };
      }

      // Pieces in order: each written text, and the loaded block it is a copy of, if any.
      // `from` is the loaded block a piece stands for, changed or not: the text around it stays.
      const pieces: { text: string; from?: Remembered; list: boolean; ids: string[] }[] = [];
      let run = 0;
      while (run < blocks.length && frontIds.has(blocks[run]!.id)) run++;
      const frontKept =
        run === frontCount && kept.slice(0, run).every((entry, index) => entry?.index === index);
      let i = 0;
      if (run > 0 && !frontKept) {
        // Changed front matter is written between its own "---" lines, no blank lines added.
        const inner = blocks
          .slice(0, run)
          .map((block) => (block.type === "divider" ? "---" : written(block)));
        if (inner[0] !== "---") inner.unshift("---");
        if (inner.length < 2 || inner[inner.length - 1] !== "---") inner.push("---");
        const end = remembered.get(blocks[run - 1]!.id);
        pieces.push({
          text: inner.join("\n"),
          ...(end ? { from: end } : {}),
          list: false,
          ids: blocks.slice(0, run).map((block) => block.id),
        });
        i = run;
      }
      for (; i < blocks.length; i++) {
        const block = blocks[i]!;
        const now = kept[i];
        const before = remembered.get(block.id);
        const list = kListTypes.has(block.type);
        if (now) pieces.push({ text: now.raw, from: now, list, ids: [block.id] });
        else {
          // A block that writes nothing (an empty paragraph) is left out with its separator.
          const text = rewrite(block, before);
          if (text !== "")
            pieces.push({ text, ...(before ? { from: before } : {}), list, ids: [block.id] });
        }
      }
      const out: string[] = [];
      const starts = new Map<string, number>();
      let measured = 0;
      let measuredTo = 0;
      const length = () => {
        for (; measuredTo < out.length; measuredTo++) measured += out[measuredTo]!.length;
        return measured;
      };
      const first = pieces[0];
      // Lines above the first block (stray keep markers) stay with it.
      if (first?.from?.index === 0)
        out.push(
          loaded.lines
            .slice(0, loaded.spans[0]!.from)
            .map((line) => line + "\n")
            .join(""),
        );
      pieces.forEach((piece, k) => {
        if (k > 0) {
          const previous = pieces[k - 1]!;
          if (piece.from && previous.from && piece.from.index === previous.from.index + 1)
            out.push(
              "\n" +
                between(previous.from.index, piece.from.index)
                  .map((line) => line + "\n")
                  .join(""),
            );
          else out.push(previous.list && piece.list ? "\n" : "\n\n");
        }
        for (const id of piece.ids) starts.set(id, length());
        out.push(piece.text);
      });
      const last = pieces[pieces.length - 1];
      let markdown = out.join("");
      if (last?.from && last.from.index === loaded.spans.length - 1)
        markdown += trailing.length > 0 ? "\n" + trailing.join("\n") : "";
      else if (pieces.length > 0) markdown += "\n";
      return { doc, markdown, offsetOf: (id) => starts.get(id) ?? null };
    },
  };
}
