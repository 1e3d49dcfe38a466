"use client";

// The block editor over one note. The note's Markdown stays the stored form: it is read by the
// document model, shown as the library's blocks, and every change is written back 180 ms after
// the last one, untouched blocks as they were typed. Loaded on demand, only in a plain browser.

import "@blocknote/mantine/style.css";
import "./blocks.css";
import { SuggestionMenuController, FormattingToolbarController, SideMenuController, useCreateBlockNote, type DefaultReactSuggestionItem } from "@blocknote/react";
import { BlockNoteView } from "@blocknote/mantine";
import { useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import { fromMarkdown } from "@/src/docmodel/block-reader";
import { toMarkdown } from "@/src/docmodel/block-writer";
import type { BlockDocument, MentionKind } from "@/src/docmodel/types";
import type { EditorBlock } from "@/src/blocks/editor-types";
import { kLargePasteChars, rewritePastedHtml, rewritePastedText } from "@/src/blocks/paste-transforms";
import { createRawWriter, loadNote, type RawWriter } from "@/src/blocks/raw-writer";
import { readRecent, rememberPick } from "@/src/blocks/slash-items";
import { blockIdFromHash, codePointRange, type NoteHit } from "@/src/blocks/small-parts";
import { toEditorBlocks } from "@/src/blocks/to-editor";
import { AppFormattingToolbar, kMenuFloating, makeAppSideMenu, slashMenuItems } from "./menus";
import { orvane4Schema, type OrvaneEditor } from "./schema";
import { SurfaceContext, type SurfaceCtx } from "./surface-context";
import { findInEditor, flashBlock, locateText } from "./text-search";

export const kWriteDelayMs = 180;

/** User Timing of the block editor, read by its benchmark: the note read and mapped, the editor
 * drawn, and each write (a measure). */
export const kBlockMarks = { read: "orvane:blocks-read", shown: "orvane:blocks-shown", write: "orvane:blocks-write" } as const;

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
const isMac = () => /Mac|iPhone|iPad/.test(navigator.platform);

export default function BlockSurface(props: BlockSurfaceProps) {
  const latest = useRef(props);
  latest.current = props;
  // The text at mount is the load; later texts are this editor's own writes.
  const [loaded] = useState(() => {
    const note = loadNote(props.markdown);
    performance.mark(kBlockMarks.read);
    return note;
  });
  const recent = useRef<string[]>([]);
  const writer = useRef<RawWriter | null>(null);
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);
  const lastWritten = useRef(loaded.lines.join("\n"));
  const firstChange = useRef(true);
  const host = useRef<HTMLDivElement>(null);

  const editor = useCreateBlockNote(
    {
      schema: orvane4Schema,
      ...(loaded.blocks.length > 0 ? { initialContent: loaded.blocks as never } : {}),
      uploadFile: async (file: File) => {
        const upload = latest.current.upload;
        if (!upload) throw new Error("Upload failed.");
        return upload(file);
      },
      resolveFileUrl: async (url: string) => (latest.current.resolve ? latest.current.resolve(url).catch(() => url) : url),
      pasteHandler: ({ event, editor: target, defaultPasteHandler }) => pasteInto(target as unknown as OrvaneEditor, event, defaultPasteHandler),
    },
    [],
  );

  // What the editor holds right after load is the baseline that "unchanged" compares with.
  useEffect(() => {
    recent.current = readRecent(storage);
    requestAnimationFrame(() => setTimeout(() => performance.mark(kBlockMarks.shown), 0));
    writer.current = createRawWriter(loaded, editor.document as unknown as EditorBlock[]);
    // The normalising change the library may make right after load is not an edit.
    const normalised = toMarkdown(fromMarkdown(loaded.lines.join("\n")));
    const write = () => {
      pending.current = null;
      if (!writer.current) return;
      const started = performance.now();
      const { doc, markdown } = writer.current.write(editor.document as unknown as EditorBlock[]);
      performance.measure(kBlockMarks.write, { start: started, end: performance.now() });
      const first = firstChange.current;
      firstChange.current = false;
      if (markdown === lastWritten.current) return;
      if (first && markdown === normalised) return;
      lastWritten.current = markdown;
      latest.current.onChange(doc, markdown);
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
    return () => {
      stop?.();
      // Closing the note writes what is pending.
      flushRef.current();
    };
  }, [editor, loaded]);
  const flushRef = useRef<() => void>(() => {});

  function pasteInto(target: OrvaneEditor, event: ClipboardEvent, defaultPaste: (context?: { prioritizeMarkdownOverHTML?: boolean; plainTextAsMarkdown?: boolean }) => boolean | undefined): boolean {
    // The library's own Markdown reading stays off: plain text is text, Markdown is ours.
    const fallback = () => defaultPaste({ prioritizeMarkdownOverHTML: false, plainTextAsMarkdown: false }) ?? false;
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
    const blocks = toEditorBlocks(fromMarkdown(rewritten).blocks).map(({ id: _id, ...rest }) => rest);
    if (blocks.length === 1 && blocks[0]!.type === "paragraph") target.insertInlineContent(blocks[0]!.content as never);
    else if (blocks.length > 0) target.insertBlocks(blocks as never, target.getTextCursorPosition().block, "after");
    return true;
  }

  // Ctrl+Shift+1 … 3 headings, Ctrl+Shift+4 a to-do item (Cmd+Alt on a Mac).
  useEffect(() => {
    const element = host.current;
    if (!element) return;
    const onKey = (event: KeyboardEvent) => {
      const mac = isMac();
      if ((mac ? event.metaKey : event.ctrlKey) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "f" && latest.current.onFindShortcut) {
        event.preventDefault();
        latest.current.onFindShortcut(editor.getSelectedText());
        return;
      }
      if (!editor.isEditable) return;
      const chord = mac ? event.metaKey && event.altKey : event.ctrlKey && event.shiftKey && !event.altKey;
      const digit = /^Digit([1-4])$/.exec(event.code)?.[1];
      if (!chord || !digit) return;
      if (!(event.target instanceof Node) || !editor.domElement?.contains(event.target)) return;
      event.preventDefault();
      const blocks = editor.getSelection()?.blocks ?? [editor.getTextCursorPosition().block];
      for (const block of blocks) {
        if (digit === "4") editor.updateBlock(block, { type: "checkListItem", props: { checked: false } } as never);
        else editor.updateBlock(block, { type: "heading", props: { level: Number(digit) } } as never);
      }
    };
    element.addEventListener("keydown", onKey, true);
    return () => element.removeEventListener("keydown", onKey, true);
  }, [editor]);

  // A closed toggle hides its nested blocks: one style rule per closed toggle, the id escaped.
  const [collapsed, setCollapsed] = useState("");
  useEffect(() => {
    const update = () => {
      const rules: string[] = [];
      const walk = (blocks: readonly { id: string; type: string; props?: Record<string, unknown>; children?: unknown[] }[]) => {
        for (const block of blocks) {
          if (block.type === "toggle" && block.props?.open !== true) rules.push(`.block-surface [data-id="${CSS.escape(block.id)}"] > .bn-block-group{display:none}`);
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

  // A block link "#b=<id>" scrolls its block to the centre and flashes it.
  useEffect(() => {
    const id = blockIdFromHash(window.location.hash);
    if (!id || !editor.getBlock(id)) return;
    // The editor's view draws its blocks after this effect: look again for a few seconds (timers,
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
  }, [editor]);

  // A text handed over by search.
  useEffect(() => {
    if (!props.locate || !host.current) return;
    return locateText(host.current, props.locate, () => latest.current.onLocateDone?.());
  }, [props.locate]);

  useImperativeHandle(props.ref, () => ({
    flush: () => flushRef.current(),
    insert(content) {
      editor.insertInlineContent(content.map((node) => (node.type === "text" ? node.text : { type: "mention", props: { kind: node.kind, id: node.id, label: node.label } })) as never);
    },
    selection() {
      const text = editor.getSelectedText();
      if (!text) return null;
      const markdown = lastWritten.current;
      const at = markdown.indexOf(text);
      if (at < 0) return null;
      return { ...codePointRange(markdown, at, at + text.length), text };
    },
    find: (query, backwards) => (host.current ? findInEditor(host.current, query, backwards) : false),
    jumpToHeading(index) {
      const headings = Array.from(host.current?.querySelectorAll<HTMLElement>('[data-content-type="heading"]') ?? []);
      const target = headings[index];
      if (!target) return false;
      target.scrollIntoView({ block: "center" });
      return true;
    },
  }));

  const slashDeps = {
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
      <div className="block-surface" ref={host} data-block-editor="1">
        {collapsed && <style>{collapsed}</style>}
        <BlockNoteView editor={editor} editable={props.editable} theme={props.dark ? "dark" : "light"} slashMenu={false} formattingToolbar={false} sideMenu={false}>
          <FormattingToolbarController formattingToolbar={AppFormattingToolbar} />
          <SideMenuController sideMenu={SideMenuView} />
          {props.editable && (
            <SuggestionMenuController
              triggerCharacter="/"
              floatingUIOptions={kMenuFloating}
              getItems={async (query: string): Promise<DefaultReactSuggestionItem[]> => slashMenuItems(editor, query, slashDeps)}
            />
          )}
          {props.editable && (
            <SuggestionMenuController
              triggerCharacter="[["
              floatingUIOptions={kMenuFloating}
              getItems={async (query: string): Promise<DefaultReactSuggestionItem[]> => {
                const hits = await (latest.current.searchNotes?.(query) ?? Promise.resolve([])).catch(() => []);
                return hits.map((hit) => ({
                  title: hit.title,
                  onItemClick: () => editor.insertInlineContent([{ type: "mention", props: { kind: "note", id: hit.id, label: hit.title } }, " "] as never),
                }));
              }}
            />
          )}
        </BlockNoteView>
      </div>
    </SurfaceContext.Provider>
  );
}
