"use client";

// One editor of the library over one segment of a note (for a small note, the whole note). It
// writes its segment's Markdown 180 ms after the last change, untouched blocks as typed, and
// hands the cursor to the neighbouring segment when an arrow key leaves its first or last line.

import {
  SuggestionMenuController,
  FormattingToolbarController,
  SideMenuController,
  useCreateBlockNote,
  type DefaultReactSuggestionItem,
} from "@blocknote/react";
import { BlockNoteView } from "@blocknote/mantine";
import { memo, useEffect, useRef, useState } from "react";
import { fromMarkdown, toMarkdown, type BlockDocument } from "@/src/docmodel";
import { copiedMarkdown } from "@/src/blocks/copied-text";
import type { EditorBlock } from "@/src/blocks/editor-types";
import {
  kLargePasteChars,
  rewritePastedHtml,
  rewritePastedText,
} from "@/src/blocks/paste-transforms";
import { createRawWriter, type LoadedNote, type RawWriter } from "@/src/blocks/raw-writer";
import { occurrencesBefore, type NoteHit } from "@/src/blocks/small-parts";
import { toEditorBlocks } from "@/src/blocks/to-editor";
import { isMac } from "@/src/base/platform";
import { AppFormattingToolbar, kMenuFloating, slashMenuItems, type SlashDeps } from "./menus";
import { orvane4Schema, type OrvaneEditor } from "./schema";

export const kWriteDelayMs = 180;

/** What the surface can ask of a segment's editor once it exists. */
export interface SegmentEditorHandle {
  editor: OrvaneEditor;
  /** Runs a pending write now. */
  flush(): void;
  /** The cursor at the segment's first or last position, with the focus. */
  focusEdge(edge: "start" | "end"): void;
  /**
   * The selected text, where its top-level block starts in the segment's Markdown (null: not
   * known), and how often the text stands in that block before it.
   */
  selectionSpot(): { text: string; blockOffset: number | null; occurrence: number } | null;
}

export interface SegmentEditorProps {
  note: LoadedNote;
  /** The note's last segment (a small note's only one) keeps the library's trailing empty line. */
  last: boolean;
  editable: boolean;
  dark: boolean;
  /** A real change: the segment's own Markdown and model, `started` when the write began. */
  onWrite(doc: BlockDocument, markdown: string, started: number): void;
  /** The editor exists (or, with null, is gone). */
  onReady(handle: SegmentEditorHandle | null): void;
  /** An arrow key left the segment's first (-1) or last (+1) line. */
  onLeave(direction: -1 | 1): void;
  onLargePaste?(length: number): void;
  onFindShortcut?(selected: string): void;
  searchNotes?(query: string): Promise<NoteHit[]>;
  upload?(file: File): Promise<string>;
  resolve?(url: string): Promise<string>;
  slash: SlashDeps;
  SideMenu: Parameters<typeof SideMenuController>[0]["sideMenu"];
}

/** Whether the cursor sits in the document's first (or last) text block, on its edge line. */
function atDocumentEdge(editor: OrvaneEditor, direction: -1 | 1, key: string): boolean {
  const view = editor.prosemirrorView;
  if (!view) return false;
  const { selection, doc } = view.state;
  if (!selection.empty) return false;
  const head = selection.$head;
  if (!head.parent.isTextblock) return false;
  // Nothing but opening (closing) tokens between the block and the document's edge.
  const edge =
    direction < 0 ? head.start() === head.depth : doc.content.size - head.end() === head.depth;
  if (!edge) return false;
  if (key === "ArrowLeft") return head.parentOffset === 0;
  if (key === "ArrowRight") return head.parentOffset === head.parent.content.size;
  return view.endOfTextblock(direction < 0 ? "up" : "down");
}

function SegmentEditorView(props: SegmentEditorProps) {
  const latest = useRef(props);
  latest.current = props;
  const loaded = props.note;
  const writer = useRef<RawWriter | null>(null);
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);
  const lastWritten = useRef(loaded.lines.join("\n"));
  const firstChange = useRef(true);
  const host = useRef<HTMLDivElement>(null);
  const flushRef = useRef<() => void>(() => {});

  const editor = useCreateBlockNote(
    {
      schema: orvane4Schema,
      trailingBlock: props.last,
      ...(loaded.blocks.length > 0 ? { initialContent: loaded.blocks as never } : {}),
      uploadFile: async (file: File) => {
        const upload = latest.current.upload;
        if (!upload) throw new Error("Upload failed.");
        return upload(file);
      },
      resolveFileUrl: async (url: string) =>
        latest.current.resolve ? latest.current.resolve(url).catch(() => url) : url,
      pasteHandler: ({ event, editor: target, defaultPasteHandler }) =>
        pasteInto(target as unknown as OrvaneEditor, event, defaultPasteHandler),
    },
    [],
  );

  // What the editor holds right after load is the baseline that "unchanged" compares with.
  useEffect(() => {
    writer.current = createRawWriter(loaded, editor.document as unknown as EditorBlock[]);
    // The normalising change the library may make right after load is not an edit.
    let normalised: string | null = null;
    const write = () => {
      pending.current = null;
      if (!writer.current) return;
      const started = performance.now();
      const { doc, markdown } = writer.current.write(editor.document as unknown as EditorBlock[]);
      const first = firstChange.current;
      firstChange.current = false;
      if (markdown === lastWritten.current) return;
      if (first && markdown === (normalised ??= toMarkdown(fromMarkdown(loaded.lines.join("\n")))))
        return;
      lastWritten.current = markdown;
      latest.current.onWrite(doc, markdown, started);
    };
    flushRef.current = () => {
      if (pending.current === null) return;
      clearTimeout(pending.current);
      write();
    };
    const stop = editor.onChange(() => {
      if (pending.current !== null) clearTimeout(pending.current);
      pending.current = setTimeout(write, kWriteDelayMs);
    });
    latest.current.onReady({
      editor,
      flush: () => flushRef.current(),
      focusEdge(edge) {
        const blocks = editor.document;
        let block = edge === "start" ? blocks[0] : blocks.at(-1);
        // The last position is in the deepest last block.
        while (edge === "end" && block?.children.length) block = block.children.at(-1);
        if (!block) return;
        try {
          editor.setTextCursorPosition(block, edge);
        } catch {
          // A block without text (a table, an image) takes no cursor; the focus is enough.
        }
        editor.focus();
        const view = editor.prosemirrorView;
        if (view) view.dispatch(view.state.tr.scrollIntoView());
      },
      selectionSpot() {
        const text = editor.getSelectedText();
        const view = editor.prosemirrorView;
        if (!text || !view || !writer.current) return null;
        const { from } = view.state.selection;
        const $from = view.state.doc.resolve(from);
        // The outermost block around the selection's start: the writer places top-level blocks.
        let depth = 1;
        while (depth < $from.depth && $from.node(depth).type.name !== "blockContainer") depth++;
        const top = $from.node(depth);
        if (top.type.name !== "blockContainer") return null;
        const before = view.state.doc.textBetween($from.start(depth), from, "\n");
        const written = writer.current.write(editor.document as unknown as EditorBlock[]);
        return {
          text,
          blockOffset: written.offsetOf(String(top.attrs.id)),
          occurrence: occurrencesBefore(before, text),
        };
      },
    });
    return () => {
      stop?.();
      // Closing the note writes what is pending.
      flushRef.current();
      latest.current.onReady(null);
    };
  }, [editor, loaded]);

  function pasteInto(
    target: OrvaneEditor,
    event: ClipboardEvent,
    defaultPaste: (context?: {
      prioritizeMarkdownOverHTML?: boolean;
      plainTextAsMarkdown?: boolean;
    }) => boolean | undefined,
  ): boolean {
    // The library's own Markdown reading stays off: plain text is text, Markdown is ours.
    const fallback = () =>
      defaultPaste({ prioritizeMarkdownOverHTML: false, plainTextAsMarkdown: false }) ?? false;
    const data = event.clipboardData;
    if (!data) return fallback();
    const html = data.getData("text/html");
    const text = data.getData("text/plain");
    const size = text.length > 0 ? text.length : html.length;
    if (size >= kLargePasteChars) latest.current.onLargePaste?.(size);
    if (html) {
      const rewritten = rewritePastedHtml(html, new DOMParser());
      if (rewritten === null) return fallback();
      target.pasteHTML(rewritten);
      return true;
    }
    const rewritten = rewritePastedText(text);
    if (rewritten === null) return fallback();
    // The changed text goes in as Markdown read by our own reader.
    const blocks = toEditorBlocks(fromMarkdown(rewritten).blocks).map(
      ({ id: _id, ...rest }) => rest,
    );
    if (blocks.length === 1 && blocks[0]!.type === "paragraph")
      target.insertInlineContent(blocks[0]!.content as never);
    else if (blocks.length > 0)
      target.insertBlocks(blocks as never, target.getTextCursorPosition().block, "after");
    return true;
  }

  // Ctrl+Shift+1 … 3 headings, Ctrl+Shift+4 a to-do item (Cmd+Alt on a Mac); arrows across segments.
  useEffect(() => {
    const element = host.current;
    if (!element) return;
    const onKey = (event: KeyboardEvent) => {
      const mac = isMac();
      if (
        (mac ? event.metaKey : event.ctrlKey) &&
        !event.shiftKey &&
        !event.altKey &&
        event.key.toLowerCase() === "f" &&
        latest.current.onFindShortcut
      ) {
        event.preventDefault();
        latest.current.onFindShortcut(editor.getSelectedText());
        return;
      }
      const arrow = { ArrowUp: -1, ArrowLeft: -1, ArrowDown: 1, ArrowRight: 1 }[event.key] as
        -1 | 1 | undefined;
      if (
        arrow &&
        !event.shiftKey &&
        !event.altKey &&
        !event.ctrlKey &&
        !event.metaKey &&
        !event.defaultPrevented &&
        atDocumentEdge(editor, arrow, event.key)
      ) {
        event.preventDefault();
        latest.current.onLeave(arrow);
        return;
      }
      if (!editor.isEditable) return;
      const chord = mac
        ? event.metaKey && event.altKey
        : event.ctrlKey && event.shiftKey && !event.altKey;
      const digit = /^Digit([1-4])$/.exec(event.code)?.[1];
      if (!chord || !digit) return;
      if (!(event.target instanceof Node) || !editor.domElement?.contains(event.target)) return;
      event.preventDefault();
      const blocks = editor.getSelection()?.blocks ?? [editor.getTextCursorPosition().block];
      for (const block of blocks) {
        if (digit === "4")
          editor.updateBlock(block, { type: "checkListItem", props: { checked: false } } as never);
        else
          editor.updateBlock(block, { type: "heading", props: { level: Number(digit) } } as never);
      }
    };
    element.addEventListener("keydown", onKey, true);
    return () => element.removeEventListener("keydown", onKey, true);
  }, [editor]);

  // Copy and cut: the library's HTML stays, the plain text is our own Markdown. It is taken
  // before the library's handler (a cut deletes the selection) and set after it.
  useEffect(() => {
    const element = host.current;
    if (!element) return;
    let text: string | null = null;
    const before = (event: ClipboardEvent) => {
      text = null;
      const view = editor.prosemirrorView;
      if (
        !view ||
        view.state.selection.empty ||
        !(event.target instanceof Node) ||
        !view.dom.contains(event.target)
      )
        return;
      const { $from, $to } = view.state.selection;
      text = copiedMarkdown(
        editor.getSelectionCutBlocks().blocks as unknown as EditorBlock[],
        $from.sameParent($to),
      );
    };
    const after = (event: ClipboardEvent) => {
      if (text !== null && event.defaultPrevented && event.clipboardData)
        event.clipboardData.setData("text/plain", text);
      text = null;
    };
    for (const type of ["copy", "cut"] as const) {
      element.addEventListener(type, before, true);
      element.addEventListener(type, after);
    }
    return () => {
      for (const type of ["copy", "cut"] as const) {
        element.removeEventListener(type, before, true);
        element.removeEventListener(type, after);
      }
    };
  }, [editor]);

  // A closed toggle hides its nested blocks: one style rule per closed toggle, the id escaped.
  const [collapsed, setCollapsed] = useState("");
  useEffect(() => {
    const update = () => {
      const rules: string[] = [];
      const walk = (
        blocks: readonly {
          id: string;
          type: string;
          props?: Record<string, unknown>;
          children?: unknown[];
        }[],
      ) => {
        for (const block of blocks) {
          if (block.type === "toggle" && block.props?.open !== true)
            rules.push(
              `.block-surface [data-id="${CSS.escape(block.id)}"] > .bn-block-group{display:none}`,
            );
          if (block.children?.length) walk(block.children as never);
        }
      };
      walk(editor.document as never);
      setCollapsed(rules.join("\n"));
    };
    update();
    // Off the keystroke: the walk runs once typing pauses.
    let timer: ReturnType<typeof setTimeout> | null = null;
    const stop = editor.onChange(() => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(update, kWriteDelayMs);
    });
    return () => {
      stop?.();
      if (timer !== null) clearTimeout(timer);
    };
  }, [editor]);

  const slash = props.slash;
  return (
    <div className="block-segment-editor" ref={host}>
      {collapsed && <style>{collapsed}</style>}
      <BlockNoteView
        editor={editor}
        editable={props.editable}
        theme={props.dark ? "dark" : "light"}
        slashMenu={false}
        formattingToolbar={false}
        sideMenu={false}
      >
        <FormattingToolbarController formattingToolbar={AppFormattingToolbar} />
        <SideMenuController sideMenu={props.SideMenu} />
        {props.editable && (
          <SuggestionMenuController
            triggerCharacter="/"
            floatingUIOptions={kMenuFloating}
            getItems={async (query: string): Promise<DefaultReactSuggestionItem[]> =>
              slashMenuItems(editor, query, slash)
            }
          />
        )}
        {props.editable && (
          <SuggestionMenuController
            triggerCharacter="[["
            floatingUIOptions={kMenuFloating}
            getItems={async (query: string): Promise<DefaultReactSuggestionItem[]> => {
              const hits = await (latest.current.searchNotes?.(query) ?? Promise.resolve([])).catch(
                () => [],
              );
              return hits.map((hit) => ({
                title: hit.title,
                onItemClick: () =>
                  editor.insertInlineContent([
                    { type: "mention", props: { kind: "note", id: hit.id, label: hit.title } },
                    " ",
                  ] as never),
              }));
            }}
          />
        )}
      </BlockNoteView>
    </div>
  );
}

// Its handlers are read through a ref: a new function from the surface is no reason to redraw.
const SegmentEditor = memo(
  SegmentEditorView,
  (before, after) =>
    before.note === after.note &&
    before.editable === after.editable &&
    before.dark === after.dark &&
    before.SideMenu === after.SideMenu,
);
export default SegmentEditor;
