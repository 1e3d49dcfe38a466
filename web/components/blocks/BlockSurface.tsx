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
import {
  useCallback,
  useEffect,
  useImperativeHandle,
  useRef,
  useState,
  type CSSProperties,
  type ReactNode,
  type Ref,
} from "react";
import { flushSync } from "react-dom";
import type { Block, BlockDocument, MentionKind } from "@/src/docmodel";
import { readNote, type ReadNote } from "@/src/blocks/raw-writer";
import {
  completeFirstPart,
  joinSegments,
  segmentOffset,
  splitFirstPart,
  splitNote,
  type FirstPart,
  type NoteSegment,
} from "@/src/blocks/segments";
import { readRecent, rememberPick } from "@/src/blocks/slash-items";
import {
  blockIdFromHash,
  codePointRange,
  selectionOffset,
  type NoteHit,
} from "@/src/blocks/small-parts";
import { makeAppSideMenu, type SlashDeps } from "./menus";
import SegmentEditor, { type SegmentEditorHandle } from "./SegmentEditor";
import { SurfaceContext, type SurfaceCtx } from "./surface-context";
import { findFrom, flashBlock, highlightMatches, locateText } from "./text-search";

export { kWriteDelayMs } from "./SegmentEditor";

/** User Timing of the block editor, read by its benchmark: the note read and mapped, the editor
 * drawn, and each write (a measure). */
export const kBlockMarks = {
  read: "orvane:blocks-read",
  shown: "orvane:blocks-shown",
  write: "orvane:blocks-write",
} as const;

/** How far above and below the view a segment's editor is already made. */
const kOpenMarginPx = 600;
/** An editor this far from the view, with nothing of its own written, is let go... */
const kCloseMarginPx = 4000;
/** ...once more than this many are open, so a long scroll does not keep hundreds alive. */
const kKeepOpen = 6;
/** How long an action waits for a segment's editor to be drawn. */
const kShowWaitMs = 5000;

export interface BlockSurfaceHandle {
  /** Runs a pending write now. */
  flush(): void;
  /** Inserts inline text or a mention at the cursor. */
  insert(
    content: (
      | { type: "text"; text: string }
      | { type: "mention"; kind: MentionKind; id: string; label: string }
    )[],
  ): void;
  /** The selected text as a code-point range of the written Markdown, or null. */
  selection(): { from: number; to: number; text: string } | null;
  /** Find next or previous in the visible text, every match marked; false when nothing matches.
   * An empty query clears the marks. */
  find(query: string, backwards: boolean): boolean;
  /** Scrolls to the heading block of that index (0-based); false when there is none. */
  jumpToHeading(index: number): boolean;
  /** The focus back in the editor, on the last match found or the cursor it had. */
  focus(): void;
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
  /** Shown in an empty note. */
  placeholder?: string;
  ref?: Ref<BlockSurfaceHandle>;
}

const storage = () => window.localStorage;
/** The empty note's text, as a CSS string for the style sheet's rule. */
const kPlaceholderProperty = "--empty-note-placeholder";

/** What is shown: the note as read and its segments; `part` while only the first part is read. */
interface Shown {
  read: ReadNote;
  segments: NoteSegment[];
  part: FirstPart | null;
  /** Counts readings that replaced every editor. */
  generation: number;
}

function firstShown(markdown: string): Shown {
  // A large note shows its first part at once and reads the rest right after.
  const part = splitFirstPart(markdown);
  if (part) return { read: part.read, segments: part.segments, part, generation: 0 };
  const read = readNote(markdown);
  return { read, segments: splitNote(read), part: null, generation: 0 };
}
const headingsIn = (element: HTMLElement | null | undefined) =>
  Array.from(element?.querySelectorAll<HTMLElement>('[data-content-type="heading"]') ?? []);

export default function BlockSurface(props: BlockSurfaceProps) {
  const latest = useRef(props);
  latest.current = props;
  // The text at mount is the load; later texts are this editor's own writes.
  const live = useRef<Shown | null>(null);
  if (live.current === null) {
    live.current = firstShown(props.markdown);
    performance.mark(kBlockMarks.read);
  }
  const { read, segments, part, generation } = live.current;
  const [, redraw] = useState(0);
  const texts = useRef<(string | null)[]>(segments.map(() => null));
  const docs = useRef<(Block[] | null)[]>(segments.map(() => null));
  const lastWritten = useRef(read.lines.join("\n"));
  const handles = useRef<(SegmentEditorHandle | null)[]>(segments.map(() => null));
  const boxes = useRef<(HTMLDivElement | null)[]>(segments.map(() => null));
  const focused = useRef(0);
  const shown = useRef(false);
  const linked = useRef(false);
  const lastFound = useRef<Range | null>(null);
  /** Where the user last put the cursor in the note: the find bar's input takes the selection. */
  const cursor = useRef<Range | null>(null);
  const host = useRef<HTMLDivElement>(null);

  // The segments with an editor: the first, or the one a block link names.
  const [open, setOpen] = useState<ReadonlySet<number>>(() => {
    const id = blockIdFromHash(window.location.hash);
    const linked = id ? segments.findIndex((segment) => segment.has(id)) : -1;
    return new Set([linked > 0 ? linked : 0]);
  });
  // The rest of a note not yet read has no editor to make.
  const openSegment = useCallback((index: number) => {
    if (live.current?.part && index > 0) return;
    setOpen((now) => (now.has(index) ? now : new Set(now).add(index)));
  }, []);

  /** Reads the whole of a note shown by its first part; `sync` draws the segments at once. */
  const complete = (sync: boolean) => {
    const now = live.current!;
    if (!now.part) return;
    const whole = completeFirstPart(now.part);
    if (whole) {
      // The first segment's editor stays; the others stand in until they come into view.
      live.current = { ...whole, part: null, generation: now.generation };
      const more = whole.segments.length - 1;
      texts.current = [texts.current[0] ?? null, ...Array<null>(more).fill(null)];
      docs.current = [docs.current[0] ?? null, ...Array<null>(more).fill(null)];
      handles.current = [handles.current[0] ?? null, ...Array<null>(more).fill(null)];
    } else {
      // The whole reads otherwise than its first part did: every editor is made again from the
      // text as it stands, edits included.
      handles.current[0]?.flush();
      const again = readNote(lastWritten.current);
      const segmentsAgain = splitNote(again);
      live.current = {
        read: again,
        segments: segmentsAgain,
        part: null,
        generation: now.generation + 1,
      };
      texts.current = segmentsAgain.map(() => null);
      docs.current = segmentsAgain.map(() => null);
      handles.current = segmentsAgain.map(() => null);
      drawnHeights.current.clear();
      setOpen(new Set([0]));
    }
    boxes.current = live.current.segments.map((_, k) =>
      k === 0 ? (boxes.current[0] ?? null) : null,
    );
    if (sync) flushSync(() => redraw((count) => count + 1));
    else redraw((count) => count + 1);
  };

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

  // Segments without an editor stand in as runs, one empty box per run of neighbours: the page
  // then lays out a few boxes, not hundreds. `layout` says where each segment is drawn.
  const layout = useRef<{ runOf: number[]; guessedTop: number[] }>({ runOf: [], guessedTop: [] });
  const stubs = useRef(new Map<number, HTMLDivElement>());
  // A segment let go keeps the height it was drawn at, so nothing below it moves.
  const drawnHeights = useRef(new Map<number, number>());
  const heightOf = (index: number) =>
    drawnHeights.current.get(index) ?? live.current!.segments[index]!.estimatedHeight;
  /** A segment's place in the surface's content: its own box, or its share of its run's. */
  const place = (index: number): { top: number; bottom: number } => {
    const box = boxes.current[index];
    if (box) return { top: box.offsetTop, bottom: box.offsetTop + box.offsetHeight };
    const { runOf, guessedTop } = layout.current;
    const start = runOf[index] ?? index;
    const run = stubs.current.get(start);
    const top = (run?.offsetTop ?? 0) + guessedTop[index]! - guessedTop[start]!;
    return { top, bottom: top + heightOf(index) };
  };
  const scrollToSegment = (index: number) => {
    const root = host.current;
    if (root) root.scrollTop = place(index).top;
  };

  /** Closes the editors outside [top, bottom] that hold no edit and not the focus. */
  const letGo = (top: number, bottom: number) => {
    const far: number[] = [];
    handles.current.forEach((handle, index) => {
      const box = boxes.current[index];
      if (!handle || !box || index === focused.current || box.contains(document.activeElement))
        return;
      const at = place(index);
      if (at.bottom < top || at.top > bottom) far.push(index);
    });
    if (far.length === 0 || handles.current.filter(Boolean).length <= kKeepOpen) return;
    const closing: number[] = [];
    for (const index of far) {
      handles.current[index]!.flush();
      // An edited segment stays: its editor is the only one that knows its blocks.
      if (texts.current[index] !== null) continue;
      drawnHeights.current.set(index, boxes.current[index]!.offsetHeight);
      closing.push(index);
    }
    if (closing.length === 0) return;
    setOpen((now) => {
      const next = new Set(now);
      for (const index of closing) next.delete(index);
      return next;
    });
  };

  // Segments come near the view: their editors are made. Found from the scroll position by
  // their offsets, which stay in order; no observer watches hundreds of stand-ins every frame.
  const check = useRef<() => void>(() => {});
  useEffect(() => {
    const root = host.current;
    if (!root || segments.length < 2) return;
    let frame = 0;
    const look = () => {
      frame = 0;
      const top = root.scrollTop - kOpenMarginPx;
      const bottom = root.scrollTop + root.clientHeight + kOpenMarginPx;
      const count = live.current!.segments.length;
      let low = 0;
      let high = count - 1;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (place(middle).bottom <= top) low = middle + 1;
        else high = middle;
      }
      for (let k = low; k < count && place(k).top < bottom; k++) openSegment(k);
      letGo(root.scrollTop - kCloseMarginPx, root.scrollTop + root.clientHeight + kCloseMarginPx);
    };
    const soon = () => {
      if (frame === 0) frame = requestAnimationFrame(look);
    };
    check.current = soon;
    root.addEventListener("scroll", soon, { passive: true });
    const resize = new ResizeObserver(soon);
    resize.observe(root);
    look();
    return () => {
      check.current = () => {};
      root.removeEventListener("scroll", soon);
      resize.disconnect();
      cancelAnimationFrame(frame);
    };
    // `place`, `letGo` and `scrollToSegment` read refs only: a new render's copies act the same.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [segments, openSegment]);

  const onWrite = (index: number, doc: BlockDocument, markdown: string, started: number) => {
    const { read, segments } = live.current!;
    texts.current[index] = markdown;
    docs.current[index] = doc.blocks;
    const whole = joinSegments(read, segments, texts.current);
    performance.measure(kBlockMarks.write, { start: started, end: performance.now() });
    if (whole === lastWritten.current) return;
    lastWritten.current = whole;
    const blocks =
      segments.length === 1
        ? doc.blocks
        : segments.flatMap(
            (segment, k) => docs.current[k] ?? read.doc.blocks.slice(segment.first, segment.end),
          );
    latest.current.onChange({ version: 1, blocks }, whole);
  };

  const onReady = (index: number, handle: SegmentEditorHandle | null) => {
    handles.current[index] = handle;
    // A drawn segment is rarely as high as guessed: what is in view now may be another.
    if (handle) check.current();
    if (handle && !shown.current) {
      shown.current = true;
      requestAnimationFrame(() =>
        setTimeout(() => {
          performance.mark(kBlockMarks.shown);
          // Drawn: now the rest of a large note is read.
          setTimeout(() => complete(false), 0);
        }, 0),
      );
    }
  };

  const onLeave = (index: number, direction: -1 | 1) => {
    const next = index + direction;
    if (next < 0 || next >= live.current!.segments.length) return;
    complete(true);
    whenShown(next, (handle) => handle.focusEdge(direction > 0 ? "start" : "end"));
  };

  // A block link "#b=<id>" scrolls its block to the centre and flashes it.
  useEffect(() => {
    const id = blockIdFromHash(window.location.hash);
    const index = id ? segments.findIndex((segment) => segment.has(id)) : -1;
    if (!id || (index < 0 && part) || linked.current) return;
    linked.current = true;
    if (index < 0) return;
    scrollToSegment(index);
    openSegment(index);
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
    // `place`, `letGo` and `scrollToSegment` read refs only: a new render's copies act the same.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [segments, part]);

  // A text handed over by search: its segment is opened first.
  useEffect(() => {
    if (!props.locate || !host.current || part) return;
    const wanted = props.locate.toLocaleLowerCase();
    const index = segments.findIndex((segment, k) =>
      (handles.current[k]
        ? (boxes.current[k]?.textContent ?? "").toLocaleLowerCase()
        : segment.text()
      ).includes(wanted),
    );
    if (index >= 0 && !handles.current[index]) {
      scrollToSegment(index);
      openSegment(index);
    }
    return locateText(host.current, props.locate, () => latest.current.onLocateDone?.());
    // `place`, `letGo` and `scrollToSegment` read refs only: a new render's copies act the same.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.locate, segments, part, openSegment]);

  // A selection the user makes in the note is where the next find starts.
  useEffect(() => {
    const onSelection = () => {
      const selection = document.getSelection();
      const range = selection && selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
      if (!range || !host.current?.contains(range.startContainer)) return;
      cursor.current = range.cloneRange();
      lastFound.current = null;
    };
    document.addEventListener("selectionchange", onSelection);
    return () => document.removeEventListener("selectionchange", onSelection);
  }, []);

  // Marks of a find stay no longer than the note.
  useEffect(() => {
    const root = host.current;
    return () => void (root && highlightMatches(root, ""));
  }, []);

  const findAnchor = (): Range | null => {
    for (const range of [lastFound.current, cursor.current])
      if (range && range.startContainer.isConnected && host.current?.contains(range.startContainer))
        return range;
    return null;
  };

  /** Find next or previous from the selection, through the segments in order, wrapping. */
  const find = (query: string, backwards: boolean): boolean => {
    const wanted = query.toLocaleLowerCase();
    // Every match drawn is marked; an empty query (the find bar closed) clears the marks.
    if (host.current) highlightMatches(host.current, query);
    if (wanted === "") {
      lastFound.current = null;
      return false;
    }
    complete(true);
    const { segments } = live.current!;
    // From the last match found, while it is still drawn; else from the cursor in the note.
    const anchor = findAnchor();
    const from = anchor
      ? boxes.current.findIndex((box) => box?.contains(anchor.startContainer))
      : -1;
    const count = segments.length;
    const step = backwards ? -1 : 1;
    const start = from >= 0 ? from : backwards ? count - 1 : 0;
    // The anchor's own segment after the anchor, the others whole, then it again whole.
    for (let visit = 0; visit <= count; visit++) {
      const index = (((start + step * visit) % count) + count) % count;
      const box = boxes.current[index];
      if (handles.current[index] && box) {
        const found = findFrom(box, query, backwards, visit === 0 && from >= 0 ? anchor : null);
        if (found) {
          lastFound.current = found;
          return true;
        }
      } else if (segments[index]!.text().includes(wanted)) {
        scrollToSegment(index);
        whenShown(index, (_handle, shownBox) => {
          if (host.current) highlightMatches(host.current, query);
          lastFound.current = findFrom(shownBox, query, backwards, null);
        });
        return true;
      }
    }
    return false;
  };

  useImperativeHandle(props.ref, () => ({
    flush: () => handles.current.forEach((handle) => handle?.flush()),
    insert(content) {
      const handle =
        handles.current[focused.current] ?? handles.current.find((entry) => entry !== null);
      handle?.editor.insertInlineContent(
        content.map((node) =>
          node.type === "text"
            ? node.text
            : { type: "mention", props: { kind: node.kind, id: node.id, label: node.label } },
        ) as never,
      );
    },
    selection() {
      const { read, segments } = live.current!;
      const index = focused.current;
      // Pending edits are written first, so the text and the editor agree.
      handles.current.forEach((handle) => handle?.flush());
      const spot = handles.current[index]?.selectionSpot();
      if (!spot) return null;
      const markdown = lastWritten.current;
      const segmentStart =
        segments.length === 1 ? 0 : segmentOffset(read, segments, texts.current, index);
      const at = selectionOffset(
        markdown,
        spot.text,
        segmentStart + (spot.blockOffset ?? 0),
        spot.occurrence,
      );
      if (at < 0) return null;
      return { ...codePointRange(markdown, at, at + spot.text.length), text: spot.text };
    },
    find,
    focus() {
      const range = findAnchor();
      const index = range
        ? boxes.current.findIndex((box) => box?.contains(range.startContainer))
        : focused.current;
      const handle = handles.current[index] ?? handles.current.find((entry) => entry !== null);
      if (!handle) return;
      // The match goes into the editor's own selection: one set in the page alone would be put
      // back by the editor's when it takes the focus.
      const view = handle.editor.prosemirrorView;
      let spot: { from: number; to: number } | null = null;
      try {
        if (view && range)
          spot = {
            from: view.posAtDOM(range.startContainer, range.startOffset),
            to: view.posAtDOM(range.endContainer, range.endOffset),
          };
      } catch {
        spot = null;
      }
      handle.editor.focus();
      if (spot) handle.editor._tiptapEditor.commands.setTextSelection(spot);
    },
    jumpToHeading(index) {
      complete(true);
      const { segments } = live.current!;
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
          scrollToSegment(k);
          const local = left;
          whenShown(k, (_handle, box) =>
            headingsIn(box)[local]?.scrollIntoView({ block: "center" }),
          );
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
  const [SideMenuView] = useState(() =>
    makeAppSideMenu(props.noteId, (text) => latest.current.onNotify?.(text)),
  );
  const context: SurfaceCtx = {
    noteId: props.noteId,
    aiModes: props.aiModes ?? [],
    ...(props.onSlashAction
      ? { onSlashAction: (id: string) => latest.current.onSlashAction?.(id) }
      : {}),
    ...(props.onNotify ? { onNotify: (text: string) => latest.current.onNotify?.(text) } : {}),
    ...(props.onOpenMention
      ? {
          onOpenMention: (mention: { kind: MentionKind; id: string; label: string }) =>
            latest.current.onOpenMention?.(mention),
        }
      : {}),
  };

  const runOf: number[] = [];
  const guessedTop: number[] = [];
  const drawn: ReactNode[] = [];
  let run: { start: number; height: number } | null = null;
  const endRun = () => {
    if (!run) return;
    const { start, height } = run;
    drawn.push(
      <div
        key={`${generation}:run:${start}`}
        className="block-segment-stub"
        aria-hidden="true"
        ref={(box) => void (box ? stubs.current.set(start, box) : stubs.current.delete(start))}
        style={{ height }}
      />,
    );
    run = null;
  };
  let guessed = 0;
  segments.forEach((segment, index) => {
    guessedTop.push(guessed);
    guessed += heightOf(index);
    if (!open.has(index) || (part && index > 0)) {
      run ??= { start: index, height: 0 };
      run.height += heightOf(index);
      runOf.push(run.start);
      boxes.current[index] = null;
      return;
    }
    endRun();
    runOf.push(index);
    drawn.push(
      <div
        key={`${generation}:${index}`}
        className="block-segment"
        data-segment={index}
        ref={(box) => void (boxes.current[index] = box)}
        onFocus={() => void (focused.current = index)}
      >
        <SegmentEditor
          note={segment.note()}
          last={index === segments.length - 1}
          editable={props.editable}
          dark={props.dark}
          onWrite={(doc, markdown, started) =>
            generation === live.current!.generation && onWrite(index, doc, markdown, started)
          }
          onReady={(handle) => generation === live.current!.generation && onReady(index, handle)}
          onLeave={(direction) => onLeave(index, direction)}
          {...(props.onLargePaste
            ? { onLargePaste: (length: number) => latest.current.onLargePaste?.(length) }
            : {})}
          {...(props.onFindShortcut
            ? { onFindShortcut: (selected: string) => latest.current.onFindShortcut?.(selected) }
            : {})}
          searchNotes={(query) => latest.current.searchNotes?.(query) ?? Promise.resolve([])}
          upload={(file) =>
            latest.current.upload
              ? latest.current.upload(file)
              : Promise.reject(new Error("Upload failed."))
          }
          resolve={(url) =>
            latest.current.resolve ? latest.current.resolve(url) : Promise.resolve(url)
          }
          slash={slash}
          SideMenu={SideMenuView}
        />
      </div>,
    );
  });
  endRun();
  layout.current = { runOf, guessedTop };

  return (
    <SurfaceContext.Provider value={context}>
      <div
        className="block-surface"
        ref={host}
        data-block-editor="1"
        data-segments={segments.length}
        style={
          props.placeholder
            ? ({ [kPlaceholderProperty]: JSON.stringify(props.placeholder) } as CSSProperties)
            : undefined
        }
      >
        {drawn}
      </div>
    </SurfaceContext.Provider>
  );
}
