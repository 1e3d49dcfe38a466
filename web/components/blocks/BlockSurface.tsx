"use client";

// The block editor over one note. The note's Markdown stays the stored form: it is read by the
// document model, shown as the library's blocks, and every change is written back 180 ms after
// the last one, untouched blocks as they were typed. Loaded on demand, only in a plain browser.
//
// A large note is shown in segments (src/blocks/segments.ts), each with an editor of its own
// created when it comes near the view; until then a stand-in of about its height holds its place.
// What crosses segments is done here: arrows and focus, find, the outline jump, block links and
// located text (which open the segment they need first), and flushing every open segment.

import "@blocknote/mantine/style.css";
import "./blocks.css";
import { useCallback, useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import type { Block, BlockDocument, MentionKind } from "@/src/docmodel/types";
import { readNote } from "@/src/blocks/raw-writer";
import { joinSegments, segmentOffset, splitNote } from "@/src/blocks/segments";
import { readRecent, rememberPick } from "@/src/blocks/slash-items";
import { blockIdFromHash, codePointRange, type NoteHit } from "@/src/blocks/small-parts";
import { makeAppSideMenu, type SlashDeps } from "./menus";
import SegmentEditor, { type SegmentEditorHandle } from "./SegmentEditor";
import { SurfaceContext, type SurfaceCtx } from "./surface-context";
import { findFrom, flashBlock, locateText } from "./text-search";

export { kWriteDelayMs } from "./SegmentEditor";

/** User Timing of the block editor, read by its benchmark: the note read and mapped, the editor
 * drawn, and each write (a measure). */
export const kBlockMarks = { read: "orvane:blocks-read", shown: "orvane:blocks-shown", write: "orvane:blocks-write" } as const;

/** How far outside the view a segment's editor is already made. */
const kOpenMargin = "600px 0px";
/** How long an action waits for a segment's editor to be drawn. */
const kShowWaitMs = 5000;

export interface BlockSurfaceHandle {
  /** Runs a pending write now. */
  flush(): void;
  /** Inserts inline text or a mention at the cursor. */
  insert(content: ({ type: "text"; text: string } | { type: "mention"; kind: MentionKind; id: string; label: string })[]): void;
  /** The selected text as a code-point range of the written Markdown, or null. */
  selection(): { from: number; to: number; text: string } | null;
  /** Find next or previous in the visible text; false when nothing matches. */
  find(query: string, backwards: boolean): boolean;
  /** Scrolls to the heading block of that index (0-based); false when there is none. */
  jumpToHeading(index: number): boolean;
}

export interface BlockSurfaceProps extends Omit<SurfaceCtx, "aiModes"> {
  markdown: string;
  editable: boolean;
  dark: boolean;
  onChange(doc: BlockDocument, markdown: string): void;
  /** A text to find and show once loaded; `onLocateDone` when found or given up. */
  locate?: string | null;
  onLocateDone?(): void;
  searchNotes?(query: string): Promise<NoteHit[]>;
  upload?(file: File): Promise<string>;
  resolve?(url: string): Promise<string>;
  onLargePaste?(length: number): void;
  /** Mod+F inside the editor, with the selected text. */
  onFindShortcut?(selected: string): void;
  aiModes?: readonly string[];
  ref?: Ref<BlockSurfaceHandle>;
}

const storage = () => window.localStorage;
const headingsIn = (element: HTMLElement | null | undefined) => Array.from(element?.querySelectorAll<HTMLElement>('[data-content-type="heading"]') ?? []);

export default function BlockSurface(props: BlockSurfaceProps) {
  const latest = useRef(props);
  latest.current = props;
  // The text at mount is the load; later texts are this editor's own writes.
  const [{ read, segments }] = useState(() => {
    const note = readNote(props.markdown);
    const parts = splitNote(note);
    performance.mark(kBlockMarks.read);
    return { read: note, segments: parts };
  });
  const texts = useRef<(string | null)[]>(segments.map(() => null));
  const docs = useRef<(Block[] | null)[]>(segments.map(() => null));
  const lastWritten = useRef(read.lines.join("\n"));
  const handles = useRef<(SegmentEditorHandle | null)[]>(segments.map(() => null));
  const boxes = useRef<(HTMLDivElement | null)[]>(segments.map(() => null));
  const focused = useRef(0);
  const shown = useRef(false);
  const host = useRef<HTMLDivElement>(null);

  // The segments with an editor: the first, or the one a block link names.
  const [open, setOpen] = useState<ReadonlySet<number>>(() => {
    const id = blockIdFromHash(window.location.hash);
    const linked = id ? segments.findIndex((segment) => segment.has(id)) : -1;
    return new Set([linked > 0 ? linked : 0]);
  });
  const openSegment = useCallback((index: number) => setOpen((now) => (now.has(index) ? now : new Set(now).add(index))), []);

  /** Runs `action` once segment `index` has an editor and its blocks are drawn. */
  const whenShown = useCallback(
    (index: number, action: (handle: SegmentEditorHandle, box: HTMLDivElement) => void) => {
      openSegment(index);
      const until = Date.now() + kShowWaitMs;
      const look = () => {
        const handle = handles.current[index];
        const box = boxes.current[index];
        if (handle && box?.querySelector(".bn-block-content")) action(handle, box);
        else if (Date.now() < until) setTimeout(look, 30);
      };
      look();
    },
    [openSegment],
  );

  // Segments come into view: their editors are made.
  useEffect(() => {
    const root = host.current;
    if (!root || segments.length < 2) return;
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) if (entry.isIntersecting) openSegment(Number((entry.target as HTMLElement).dataset.segment));
      },
      { root, rootMargin: kOpenMargin },
    );
    for (const box of boxes.current) if (box) observer.observe(box);
    return () => observer.disconnect();
  }, [segments, openSegment]);

  const onWrite = (index: number, doc: BlockDocument, markdown: string, started: number) => {
    texts.current[index] = markdown;
    docs.current[index] = doc.blocks;
    const whole = joinSegments(read, segments, texts.current);
    performance.measure(kBlockMarks.write, { start: started, end: performance.now() });
    if (whole === lastWritten.current) return;
    lastWritten.current = whole;
    const blocks = segments.length === 1 ? doc.blocks : segments.flatMap((segment, k) => docs.current[k] ?? read.doc.blocks.slice(segment.first, segment.end));
    latest.current.onChange({ version: 1, blocks }, whole);
  };

  const onReady = (index: number, handle: SegmentEditorHandle | null) => {
    handles.current[index] = handle;
    if (handle && !shown.current) {
      shown.current = true;
      requestAnimationFrame(() => setTimeout(() => performance.mark(kBlockMarks.shown), 0));
    }
  };

  const onLeave = (index: number, direction: -1 | 1) => {
    const next = index + direction;
    if (next < 0 || next >= segments.length) return;
    whenShown(next, (handle) => handle.focusEdge(direction > 0 ? "start" : "end"));
  };

  // A block link "#b=<id>" scrolls its block to the centre and flashes it.
  useEffect(() => {
    const id = blockIdFromHash(window.location.hash);
    const index = id ? segments.findIndex((segment) => segment.has(id)) : -1;
    if (!id || index < 0) return;
    boxes.current[index]?.scrollIntoView({ block: "start" });
    // The editor's view draws its blocks after it is made: look again for a few seconds (timers,
    // not frames, which a hidden window may hold back).
    let tries = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const look = () => {
      if (host.current && flashBlock(host.current, id)) return;
      if (++tries < 100) timer = setTimeout(look, 50);
    };
    look();
    return () => {
      if (timer !== null) clearTimeout(timer);
    };
  }, [segments]);

  // A text handed over by search: its segment is opened first.
  useEffect(() => {
    if (!props.locate || !host.current) return;
    const wanted = props.locate.toLocaleLowerCase();
    const index = segments.findIndex((segment, k) => (handles.current[k] ? (boxes.current[k]?.textContent ?? "").toLocaleLowerCase() : segment.text()).includes(wanted));
    if (index >= 0 && !handles.current[index]) {
      boxes.current[index]?.scrollIntoView({ block: "start" });
      openSegment(index);
    }
    return locateText(host.current, props.locate, () => latest.current.onLocateDone?.());
  }, [props.locate, segments, openSegment]);

  /** Find next or previous from the selection, through the segments in order, wrapping. */
  const find = (query: string, backwards: boolean): boolean => {
    const wanted = query.toLocaleLowerCase();
    if (wanted === "") return false;
    const selection = document.getSelection();
    const anchor = selection && selection.rangeCount > 0 ? selection.anchorNode : null;
    const from = anchor ? boxes.current.findIndex((box) => box?.contains(anchor)) : -1;
    const count = segments.length;
    const step = backwards ? -1 : 1;
    const start = from >= 0 ? from : backwards ? count - 1 : 0;
    // The selection's own segment after the selection, the others whole, then it again whole.
    for (let visit = 0; visit <= count; visit++) {
      const index = (((start + step * visit) % count) + count) % count;
      const box = boxes.current[index];
      if (!box) continue;
      if (handles.current[index]) {
        if (findFrom(box, query, backwards, visit === 0 && from >= 0)) return true;
      } else if (segments[index]!.text().includes(wanted)) {
        box.scrollIntoView({ block: "start" });
        whenShown(index, (_handle, shownBox) => void findFrom(shownBox, query, backwards, false));
        return true;
      }
    }
    return false;
  };

  useImperativeHandle(props.ref, () => ({
    flush: () => handles.current.forEach((handle) => handle?.flush()),
    insert(content) {
      const handle = handles.current[focused.current] ?? handles.current.find((entry) => entry !== null);
      handle?.editor.insertInlineContent(content.map((node) => (node.type === "text" ? node.text : { type: "mention", props: { kind: node.kind, id: node.id, label: node.label } })) as never);
    },
    selection() {
      const index = focused.current;
      const text = handles.current[index]?.editor.getSelectedText();
      if (!text) return null;
      const markdown = lastWritten.current;
      // Looked for from the start of the selection's own segment.
      const from = segments.length === 1 ? 0 : segmentOffset(read, segments, texts.current, index);
      let at = markdown.indexOf(text, from);
      if (at < 0) at = markdown.indexOf(text);
      if (at < 0) return null;
      return { ...codePointRange(markdown, at, at + text.length), text };
    },
    find,
    jumpToHeading(index) {
      let left = index;
      for (let k = 0; k < segments.length; k++) {
        const drawn = handles.current[k] ? headingsIn(boxes.current[k]) : null;
        const count = drawn ? drawn.length : segments[k]!.headings;
        if (left >= count) {
          left -= count;
          continue;
        }
        if (drawn) drawn[left]!.scrollIntoView({ block: "center" });
        else {
          boxes.current[k]?.scrollIntoView({ block: "start" });
          const local = left;
          whenShown(k, (_handle, box) => headingsIn(box)[local]?.scrollIntoView({ block: "center" }));
        }
        return true;
      }
      return false;
    },
  }));

  const [recent] = useState(() => ({ current: readRecent(storage) }));
  const slash: SlashDeps = {
    recent: () => recent.current,
    picked: (id: string) => void (recent.current = rememberPick(storage, recent.current, id)),
    action: (item: { id: string }) => void latest.current.onSlashAction?.(item.id),
  };
  const [SideMenuView] = useState(() => makeAppSideMenu(props.noteId, (text) => latest.current.onNotify?.(text)));
  const context: SurfaceCtx = {
    noteId: props.noteId,
    aiModes: props.aiModes ?? [],
    ...(props.onSlashAction ? { onSlashAction: (id: string) => latest.current.onSlashAction?.(id) } : {}),
    ...(props.onNotify ? { onNotify: (text: string) => latest.current.onNotify?.(text) } : {}),
    ...(props.onOpenMention ? { onOpenMention: (mention: { kind: MentionKind; id: string; label: string }) => latest.current.onOpenMention?.(mention) } : {}),
  };

  return (
    <SurfaceContext.Provider value={context}>
      <div className="block-surface" ref={host} data-block-editor="1" data-segments={segments.length}>
        {segments.map((segment, index) => {
          const made = open.has(index);
          return (
            <div
              key={index}
              className={made ? "block-segment" : "block-segment block-segment-stub"}
              data-segment={index}
              ref={(box) => void (boxes.current[index] = box)}
              style={made ? undefined : { height: segment.estimatedHeight }}
              onFocus={() => void (focused.current = index)}
            >
              {made && (
                <SegmentEditor
                  note={segment.note()}
                  editable={props.editable}
                  dark={props.dark}
                  onWrite={(doc, markdown, started) => onWrite(index, doc, markdown, started)}
                  onReady={(handle) => onReady(index, handle)}
                  onLeave={(direction) => onLeave(index, direction)}
                  {...(props.onLargePaste ? { onLargePaste: (length: number) => latest.current.onLargePaste?.(length) } : {})}
                  {...(props.onFindShortcut ? { onFindShortcut: (selected: string) => latest.current.onFindShortcut?.(selected) } : {})}
                  searchNotes={(query) => latest.current.searchNotes?.(query) ?? Promise.resolve([])}
                  upload={(file) => (latest.current.upload ? latest.current.upload(file) : Promise.reject(new Error("Upload failed.")))}
                  resolve={(url) => (latest.current.resolve ? latest.current.resolve(url) : Promise.resolve(url))}
                  slash={slash}
                  SideMenu={SideMenuView}
                />
              )}
            </div>
          );
        })}
      </div>
    </SurfaceContext.Provider>
  );
}
