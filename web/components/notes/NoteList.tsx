"use client";

import { useVirtualizer } from "@tanstack/react-virtual";
import { useEffect, useRef } from "react";
import type { NoteRecord } from "@/src/docmodel";
import { kNotesListTexts } from "../layout/notes-list-texts";

/** User Timing mark: the first rows of the list are on screen. */
export const kFirstRowsMark = "orvane:notes-first-rows";
let firstRowsMarked = false;

/** Every row has this height, so a list of any length costs only the rows in view. */
export const kNoteRowHeight = 30;

interface NoteListProps {
  notes: readonly NoteRecord[];
  loaded: boolean;
  /** The notes could not be listed (the folders cannot be read): the failed load with its reload. */
  failed?: boolean;
  onReload?(): void;
  openId: string | null;
  onOpen(id: string): void;
}

/** The window's notes, newest first; only the rows in view are drawn, below a spacer of the full height. */
export function NoteList({
  notes,
  loaded,
  failed = false,
  onReload,
  openId,
  onOpen,
}: NoteListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const rows = useVirtualizer({
    count: notes.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => kNoteRowHeight,
    overscan: 6,
    getItemKey: (index) => notes[index]?.id ?? index,
  });

  const drawn = rows.getVirtualItems().length;
  useEffect(() => {
    if (firstRowsMarked || drawn === 0) return;
    firstRowsMarked = true;
    // The frame after the one that holds the rows: they are painted by then.
    requestAnimationFrame(() => requestAnimationFrame(() => performance.mark(kFirstRowsMark)));
  }, [drawn]);

  return (
    <nav
      className="note-list"
      aria-label="Notes"
      data-loaded={loaded ? "true" : "false"}
      data-count={notes.length}
    >
      {failed && (
        <div className="note-list-failed" role="alert">
          <p>{kNotesListTexts.failed}</p>
          <button type="button" onClick={onReload}>
            {kNotesListTexts.reload}
          </button>
        </div>
      )}
      <div ref={scroller} className="note-list-scroller">
        <ul className="note-list-rows" style={{ height: rows.getTotalSize() }}>
          {rows.getVirtualItems().map((row) => {
            const note = notes[row.index]!;
            return (
              <li
                key={row.key}
                className="note-row"
                style={{ height: kNoteRowHeight, transform: `translateY(${row.start}px)` }}
              >
                <button
                  type="button"
                  data-doc-id={note.id}
                  aria-current={note.id === openId ? "true" : undefined}
                  title={note.id}
                  onClick={() => onOpen(note.id)}
                >
                  {note.title}
                </button>
              </li>
            );
          })}
        </ul>
      </div>
    </nav>
  );
}
