"use client";

// The note surface's side of the block editor: its handlers (slash actions, mention chips, the
// "[[" search), the large-paste bar, and the hand-over of every written Markdown text to the
// surface's own text, whose save runs as for any edit.

import { useEffect, useRef, useState, type Ref } from "react";
import { pastedRange, kLargePasteTexts } from "@/src/blocks/paste-transforms";
import { localDate, type NoteHit } from "@/src/blocks/small-parts";
import type { MentionKind } from "@/src/docmodel";
import type { BlockSurfaceHandle } from "./BlockSurface";
import { LazyBlockSurface } from "./LazyBlockSurface";
import {
  attachmentResolve,
  attachmentUpload,
  kNoAccount,
  type AttachmentService,
} from "@/src/blocks/attachments";
import { kNoNoteActions, type NoteActions } from "./note-actions";

export const kSlashActionTexts = {
  linkNote: "Type [[ to link a note.",
  link: "Select text, then use the toolbar link button (⌘K).",
} as const;

export const kMentionTexts = {
  date: "Dates open in Calendar — coming from this note soon.",
  object: "That object doesn't have a page yet.",
} as const;

export interface NoteBlocksProps {
  noteId: string | null;
  /** The note's text now, which the editor loads. */
  markdown: string;
  editable: boolean;
  /** The block editor wrote a new text. */
  onMarkdown(markdown: string): void;
  notify(text: string): void;
  /** Ctrl+F in the editor, with the selected text. */
  openFind?(selected: string): void;
  searchNotes?(query: string): Promise<NoteHit[]>;
  openNote?(id: string): void;
  navigate?(path: string): void;
  actions?: NoteActions;
  attachments?: AttachmentService;
  locate?: string | null;
  onLocateDone?(): void;
  /** Shown in an empty note. */
  placeholder?: string;
  ref?: Ref<BlockSurfaceHandle>;
}

interface PasteBar {
  noteId: string | null;
  length: number;
  before: string;
  range: { from: number; to: number; text: string } | null;
  landed: boolean;
}

const darkPage = () =>
  document.documentElement.classList.contains("dark") ||
  window.matchMedia("(prefers-color-scheme: dark)").matches;

export function NoteBlocks(props: NoteBlocksProps) {
  const latest = useRef(props);
  latest.current = props;
  const handle = useRef<BlockSurfaceHandle | null>(null);
  const current = useRef(props.markdown);
  const [bar, setBar] = useState<PasteBar | null>(null);
  const [dark] = useState(darkPage);
  const actions = props.actions ?? kNoNoteActions;
  const [files] = useState(() => {
    const service = props.attachments ?? kNoAccount;
    return {
      upload: attachmentUpload(
        service,
        () => latest.current.noteId,
        (text) => latest.current.notify(text),
      ),
      resolve: attachmentResolve(service),
    };
  });

  // Opening another note drops the bar.
  useEffect(() => setBar(null), [props.noteId]);

  const setRef = (value: BlockSurfaceHandle | null) => {
    handle.current = value;
    if (typeof props.ref === "function") props.ref(value);
    else if (props.ref) (props.ref as { current: BlockSurfaceHandle | null }).current = value;
  };

  return (
    // Focus leaving the editor (a click on another note, say) writes what is pending first, so
    // the window's save sees the edit before it opens anything else.
    <div className="note-blocks" onBlur={() => handle.current?.flush()}>
      {bar?.landed && (
        <div className="large-paste-bar" role="status">
          <span>{bar.range ? kLargePasteTexts.found(bar.length) : kLargePasteTexts.unmapped}</span>
          <button
            type="button"
            disabled={!bar.range}
            onClick={() => bar.range && actions.restructure(bar.noteId, bar.range)}
          >
            {kLargePasteTexts.button}
          </button>
          <button type="button" aria-label="Dismiss" onClick={() => setBar(null)}>
            {kLargePasteTexts.dismiss}
          </button>
        </div>
      )}
      <LazyBlockSurface
        ref={setRef}
        noteId={props.noteId}
        markdown={props.markdown}
        editable={props.editable}
        dark={dark}
        locate={props.locate ?? null}
        {...(props.placeholder ? { placeholder: props.placeholder } : {})}
        onLocateDone={() => latest.current.onLocateDone?.()}
        onChange={(_doc, markdown) => {
          current.current = markdown;
          latest.current.onMarkdown(markdown);
          setBar((shown) =>
            shown && !shown.landed
              ? { ...shown, landed: true, range: pastedRange(shown.before, markdown) }
              : shown,
          );
        }}
        onNotify={(text) => latest.current.notify(text)}
        onFindShortcut={(selected) => latest.current.openFind?.(selected)}
        upload={files.upload}
        resolve={files.resolve}
        searchNotes={(query) => latest.current.searchNotes?.(query) ?? Promise.resolve([])}
        onLargePaste={(length) => {
          const noteId = latest.current.noteId;
          if (actions.busy(noteId)) return;
          setBar({ noteId, length, before: current.current, range: null, landed: false });
        }}
        onOpenMention={(mention: { kind: MentionKind; id: string; label: string }) => {
          if (mention.kind === "note") {
            handle.current?.flush();
            latest.current.openNote?.(mention.id);
          } else
            latest.current.notify(
              mention.kind === "date" ? kMentionTexts.date : kMentionTexts.object,
            );
        }}
        onSlashAction={(id) => {
          if (id === "ai-ask") latest.current.navigate?.("/app/chat");
          else if (id === "mention-note" || id === "mention-object")
            latest.current.notify(kSlashActionTexts.linkNote);
          else if (id === "mention-date") {
            const today = localDate(new Date());
            handle.current?.insert([
              { type: "mention", kind: "date", id: today, label: today },
              { type: "text", text: " " },
            ]);
          } else if (id === "link") latest.current.notify(kSlashActionTexts.link);
          else return false;
          return true;
        }}
      />
    </div>
  );
}
