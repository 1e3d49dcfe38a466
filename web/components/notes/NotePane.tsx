"use client";

import { useSyncExternalStore } from "react";
import type { NotesView } from "@/src/notes/window/note-session";
import type { NotesController } from "@/src/notes/window/notes-controller";
import { ConflictBar } from "./ConflictBar";

interface NotePaneProps {
  notes: NotesController;
  view: NotesView;
  phone: boolean;
}

/** The open note: the conflict bar, the status line and, until the editor exists, a text area. */
export function NotePane({ notes, view, phone }: NotePaneProps) {
  const { editor, session } = notes;
  const text = useSyncExternalStore(editor.subscribe, editor.text, editor.text);
  const open = view.open;

  return (
    <section className="note-pane" aria-label="Note">
      {view.conflict && <ConflictBar phone={phone} onUseDisk={() => void session.useDiskVersion()} onKeepMine={() => void session.keepMyVersion()} />}
      {view.status !== null && (
        <p role="status" className="note-status">
          {view.status}
        </p>
      )}
      {open && open.kind === "pdf" && (
        <div className="pdf-pane" data-doc-id={open.id}>
          <h2>{open.title}</h2>
        </div>
      )}
      {open && open.kind !== "pdf" && (
        <>
          <h2 className="note-title">{open.title}</h2>
          <textarea
            className="note-text"
            aria-label="Note text"
            data-doc-id={open.id}
            data-kind={open.kind}
            spellCheck={open.kind === "note"}
            value={text}
            onChange={(event) => {
              editor.input(event.target.value);
              session.edited();
            }}
            onCompositionStart={() => editor.setComposing(true)}
            onCompositionEnd={() => editor.setComposing(false)}
          />
        </>
      )}
    </section>
  );
}
