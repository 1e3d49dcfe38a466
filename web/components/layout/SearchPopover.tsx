"use client";

// The top bar's search: with no query the five most recently updated notes, else up to eight
// notes whose title holds the query (newest first, ties by id). Arrow keys move the selection,
// Enter opens it or, with nothing selected, the search view.

import { useEffect, useMemo, useRef, useState } from "react";
import type { NoteSummary } from "@/src/window";
import { filterNotes } from "@/src/layout/note-filter";

interface SearchPopoverProps {
  open: boolean;
  notes: readonly NoteSummary[];
  editorReady: boolean;
  onOpenChange(open: boolean): void;
  onOpenNote(id: string): void;
  onAllResults(query: string): void;
}

export function SearchPopover({
  open,
  notes,
  editorReady,
  onOpenChange,
  onOpenNote,
  onAllResults,
}: SearchPopoverProps) {
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(-1);
  const box = useRef<HTMLDivElement>(null);
  const results = useMemo(() => filterNotes(notes, query), [notes, query]);

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) onOpenChange(false);
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [open, onOpenChange]);

  useEffect(() => setSelected(-1), [query]);

  return (
    <div className="search" ref={box}>
      <button
        type="button"
        className="search-button"
        aria-label="Search"
        aria-expanded={open}
        onClick={() => onOpenChange(!open)}
      >
        Search
      </button>
      {open && (
        <div className="search-popover" role="dialog" aria-label="Search">
          <input
            autoFocus
            type="search"
            aria-label="Search notes"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "ArrowDown" || event.key === "ArrowUp") {
                event.preventDefault();
                if (results.length === 0) return;
                const step = event.key === "ArrowDown" ? 1 : -1;
                setSelected((at) =>
                  at < 0
                    ? step > 0
                      ? 0
                      : results.length - 1
                    : (at + step + results.length) % results.length,
                );
              } else if (event.key === "Enter") {
                event.preventDefault();
                const note = results[selected];
                if (note) {
                  if (!editorReady) return;
                  onOpenNote(note.id);
                  onOpenChange(false);
                } else if (query.trim() !== "") {
                  onAllResults(query);
                  onOpenChange(false);
                }
              } else if (event.key === "Escape") {
                event.stopPropagation();
                onOpenChange(false);
              }
            }}
          />
          {results.length === 0 ? (
            <p className="search-empty">{notes.length === 0 ? "No notes yet" : "No results"}</p>
          ) : (
            <ul role="listbox" aria-label="Notes">
              {results.map((note, k) => (
                <li
                  key={note.id}
                  role="option"
                  aria-selected={k === selected}
                  aria-disabled={!editorReady}
                >
                  <button
                    type="button"
                    disabled={!editorReady}
                    onClick={() => {
                      onOpenNote(note.id);
                      onOpenChange(false);
                    }}
                  >
                    {note.title || "Untitled"}
                  </button>
                </li>
              ))}
            </ul>
          )}
          {query.trim() !== "" && (
            <button
              type="button"
              className="search-all"
              onClick={() => (onAllResults(query), onOpenChange(false))}
            >
              All results
            </button>
          )}
        </div>
      )}
    </div>
  );
}
