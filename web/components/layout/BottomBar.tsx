"use client";

// The narrow window's bottom bar: Notes, Chat, New note (a button, not a view), Objects, Review.

import Link from "next/link";
import { viewEntry, viewOfPath, type ViewId } from "@/src/window";

const kBottomViews: readonly (ViewId | "new")[] = ["notes", "chat", "new", "objects", "review"];

export function BottomBar({
  path,
  onNewNote,
  newNoteDisabled,
}: {
  path: string;
  onNewNote(): void;
  newNoteDisabled: boolean;
}) {
  const current = viewOfPath(path);
  return (
    <nav className="bottom-bar app-chrome" aria-label="Views">
      {kBottomViews.map((id) =>
        id === "new" ? (
          <button key={id} type="button" disabled={newNoteDisabled} onClick={onNewNote}>
            New note
          </button>
        ) : (
          <Link
            prefetch={false}
            key={id}
            href={viewEntry(id).href}
            aria-current={current === id ? "page" : undefined}
          >
            {viewEntry(id).label}
          </Link>
        ),
      )}
    </nav>
  );
}
