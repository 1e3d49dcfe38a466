"use client";

// All notes, newest first (`/app/notes`): a virtual list whose rows are measured from the first
// one, so only the rows in view and eight either side are in the document. The scroll position
// is kept while the page lives.

import { useVirtualizer } from "@tanstack/react-virtual";
import Link from "next/link";
import { useEffect, useMemo, useRef } from "react";
import type { NoteSummary } from "@/src/window";
import { noteLink, previewOf } from "@/src/window";
import { useAppFrame, useAppState } from "./app-context";
import { kNotesListTexts } from "./notes-list-texts";

export { kNotesListTexts };

const kDefaultRowHeight = 38;
const kDefaultViewport = 1024;
const kOverscan = 8;
/** Kept while the page lives: coming back to the list finds it where it was. */
const scrollPositions = new Map<string, number>();

const monthDay = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" });
export const noteDate = (ms: number) => monthDay.format(new Date(ms));

export function NotesListView({ listId = "all" }: { listId?: string }) {
  const state = useAppState(["notes", "notesLoad", "hiddenNoteIds"]);
  const { actions } = useAppFrame();
  const scroller = useRef<HTMLDivElement>(null);
  const notes = useMemo(() => {
    const hidden = new Set(state.hiddenNoteIds);
    return state.notes
      .filter((note) => !hidden.has(note.id))
      .sort((a, b) => b.updatedAt - a.updatedAt);
  }, [state.notes, state.hiddenNoteIds]);

  const rows = useVirtualizer({
    count: notes.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => kDefaultRowHeight,
    overscan: kOverscan,
    initialRect: { width: 0, height: kDefaultViewport },
    initialOffset: () => scrollPositions.get(listId) ?? 0,
    getItemKey: (index) => notes[index]?.id ?? index,
  });

  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const onScroll = () => scrollPositions.set(listId, el.scrollTop);
    el.addEventListener("scroll", onScroll, { passive: true });
    return () => el.removeEventListener("scroll", onScroll);
  }, [listId]);

  if (state.notesLoad === "loading" && notes.length === 0)
    return <p className="view-state">{kNotesListTexts.loading}</p>;
  if (state.notesLoad === "failed")
    return (
      <div className="view-state" role="alert">
        <p>{kNotesListTexts.failed}</p>
        <button type="button" onClick={actions.reloadNotes}>
          {kNotesListTexts.reload}
        </button>
      </div>
    );
  if (notes.length === 0)
    return (
      <div className="view-state">
        <p>{kNotesListTexts.empty}</p>
        <button type="button" onClick={actions.newNote}>
          {kNotesListTexts.newNote}
        </button>
      </div>
    );

  const pageRows = () =>
    Math.max(
      1,
      Math.floor((scroller.current?.clientHeight ?? kDefaultViewport) / kDefaultRowHeight),
    );
  const onKeyDown = (event: React.KeyboardEvent) => {
    const links = Array.from(
      scroller.current?.querySelectorAll<HTMLAnchorElement>("a[data-index]") ?? [],
    );
    const at = Number((document.activeElement as HTMLElement | null)?.dataset.index ?? -1);
    const step: Record<string, number> = {
      ArrowDown: 1,
      ArrowUp: -1,
      PageDown: pageRows(),
      PageUp: -pageRows(),
    };
    let next: number;
    if (event.key === "Home") next = 0;
    else if (event.key === "End") next = notes.length - 1;
    else if (event.key in step)
      next = Math.min(notes.length - 1, Math.max(0, (at < 0 ? -1 : at) + step[event.key]!));
    else return;
    event.preventDefault();
    rows.scrollToIndex(next);
    requestAnimationFrame(() => {
      const target =
        scroller.current?.querySelector<HTMLAnchorElement>(`a[data-index="${next}"]`) ?? links[0];
      target?.focus();
    });
  };

  return (
    <div className="notes-view" ref={scroller} onKeyDown={onKeyDown} data-count={notes.length}>
      <ul
        className="notes-view-rows"
        style={{ height: rows.getTotalSize() }}
        aria-label="All notes"
      >
        {rows.getVirtualItems().map((row) => {
          const note: NoteSummary = notes[row.index]!;
          return (
            <li
              key={row.key}
              data-index={row.index}
              ref={rows.measureElement}
              className="notes-view-row"
              style={{ transform: `translateY(${row.start}px)` }}
            >
              <Link
                prefetch={false}
                href={noteLink(note.id)}
                data-index={row.index}
                onClick={(event) => {
                  event.preventDefault();
                  actions.showNote(note.id, { newTab: event.ctrlKey || event.metaKey });
                }}
              >
                <span className="notes-view-title">{note.title || "Untitled"}</span>
                <span className="notes-view-preview">{previewOf(note)}</span>
                <time dateTime={new Date(note.updatedAt).toISOString()}>
                  {noteDate(note.updatedAt)}
                </time>
              </Link>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
