"use client";

// The open note: the conflict bar, the status line, and the note in the note surface (a PDF in
// the viewer). The surface's own 400 ms wait hands the text it saves to the session, whose write
// carries the last-seen modification time; a failed save keeps the text in the editor.

import { useSyncExternalStore, type ReactNode } from "react";
import { OpenedPdfView } from "@/components/pdf/OpenedPdfView";
import { loadDocModel } from "@/src/docmodel";
import { deriveTitle } from "@/src/docmodel";
import { confirmPrompt, invokePlugin, isNativeShell, vaultNew, vaultWrite } from "@/src/native";
import {
  sessionSaveTarget,
  type NotesController,
  type NotesView,
  type SurfaceEditor,
} from "@/src/notes";
import { openLinkTarget } from "@/src/editor/link-opener";
import type { OpenedPdf } from "@/src/pdf";
import { makeFolderDocId, parseFolderDocId } from "@/src/base/doc-id";
import { NoteSurface } from "../editor/NoteSurface";
import { ConflictBar } from "./ConflictBar";
import { searchNotes } from "@/src/blocks/small-parts";

interface NotePaneProps {
  notes: NotesController<SurfaceEditor>;
  view: NotesView;
  phone: boolean;
  /** The PDF shown in the viewer, when the open note is one. */
  pdf: OpenedPdf | null;
  onClosePdf(): void;
  /** Shown in an empty note. */
  placeholder: string;
  /** The open account note's sync bars, above the note. */
  syncBars?: ReactNode;
}

const kTitleInput = 2000;
let made = false;
export const kPasteNeedsFolderText = "A pasted note is made in a folder";

export function NotePane({
  notes,
  view,
  phone,
  pdf,
  onClosePdf,
  placeholder,
  syncBars,
}: NotePaneProps) {
  const { editor, session } = notes;
  const load = useSyncExternalStore(editor.subscribe, editor.load, editor.load);
  const open = view.open;

  return (
    <section className="note-pane" aria-label="Open note" data-open-id={open?.id}>
      {syncBars}
      {view.conflict && (
        <ConflictBar
          phone={phone}
          onUseDisk={() => void session.useDiskVersion()}
          onKeepMine={() => void session.keepMyVersion()}
        />
      )}
      {view.status !== null && (
        <p role="status" className="note-status">
          {view.status}
        </p>
      )}
      {open &&
        open.kind === "pdf" &&
        (pdf ? (
          <OpenedPdfView pdf={pdf} onClose={onClosePdf} />
        ) : (
          <h2 className="note-title">{open.title}</h2>
        ))}
      {open && open.kind !== "pdf" && (
        <>
          <h2 className="note-title">{open.title}</h2>
          <NoteSurface
            ref={(handle) => editor.attach(handle)}
            note={{
              key: load.key,
              path: parseFolderDocId(open.id)?.path ?? null,
              text: load.text,
              readOnly: false,
              id: open.id,
            }}
            blocks={{
              searchNotes: async (query) => searchNotes(view.notes, query, open.id),
              openNote: (id) => void session.open(id),
              navigate: (path) => window.location.assign(path),
            }}
            target={sessionSaveTarget(session)}
            placeholder={placeholder}
            ask={async (question) => {
              // "Leave anyway" drops the edit that could not be saved, so the note opened next
              // does not try (and fail) to save it again.
              const leave = await confirmPrompt(question);
              if (leave) session.discardPending();
              return leave;
            }}
            openLink={(link) =>
              void openLinkTarget(link, {
                nativeShell: isNativeShell(),
                shellOpen: (url) => invokePlugin("plugin:shell|open", { path: url }),
                openWindow: (url) => void window.open(url, "_blank", "noopener,noreferrer"),
              })
            }
            onEdit={() => session.edited()}
            onLoaded={(key) => editor.loaded(key)}
            emptyPaste={{
              normalize: async (text, options) => (await loadDocModel()).normalize(text, options),
              async createNote(markdown) {
                const root = notes.store().rootFor(open.id);
                made = false;
                try {
                  if (!root) throw new Error(kPasteNeedsFolderText);
                  const path = await vaultNew(
                    root.path,
                    deriveTitle(markdown.slice(0, kTitleInput)),
                  );
                  await vaultWrite(root.path, path, markdown, null);
                  made = true;
                  // It takes the blank note's place: listed and opened now, not at the next refresh.
                  const id = makeFolderDocId(root.id, path);
                  session.openWhenListed(id);
                  await session.loadIntoNoteList(id);
                } catch (error) {
                  console.warn("[paste] the pasted note could not be made:", error);
                }
              },
              async removeEmptyNote() {
                // The blank note goes only once the pasted one stands.
                if (made) await session.deleteNote(open.id);
              },
            }}
          />
        </>
      )}
    </section>
  );
}
