"use client";

// The surface of the note the window opened, joined to the window's native calls: edits are
// written to the folder with the last-seen modification time, links open through the shell,
// the leave question is a native yes/no dialog.

import { useMemo, useState, useSyncExternalStore } from "react";
import { confirmPrompt, invokePlugin, isNativeShell, vaultDelete, vaultNew, vaultWrite, errorText } from "@/src/native";
import { createFolderNoteTarget } from "@/src/editor/folder-note-target";
import { openLinkTarget } from "@/src/editor/link-opener";
import { deriveTitle } from "@/src/docmodel/title";
import { loadDocModel } from "@/src/docmodel";
import { NoteSurface } from "./NoteSurface";
import type { OpenedNoteSlot } from "./opened-note";

export function NoteSurfaceHost({ slot }: { slot: OpenedNoteSlot }) {
  const note = useSyncExternalStore(slot.subscribe, slot.current, () => null);
  const [status, setStatus] = useState<string | null>(null);
  const [title, setTitle] = useState<string | null>(null);
  const target = useMemo(
    () => (note ? createFolderNoteTarget({ vaultWrite, vault: note.root.path, path: note.path, modified: note.modified }) : null),
    [note],
  );
  if (!note || !target) return null;
  const surfaceNote = { key: note.docId, path: note.path, text: note.markdown, readOnly: false };
  return (
    <div className="opened-note">
      <header className="opened-note-header">
        <span className="opened-note-title">{title ?? note.path}</span>
        {status && (
          <span className="opened-note-status" role="alert">
            {status}
          </span>
        )}
      </header>
      <NoteSurface
        ref={(handle) => {
          slot.surface.current = handle;
        }}
        note={surfaceNote}
        target={{
          async save(text) {
            const outcome = await target.save(text);
            setStatus(outcome.ok ? null : outcome.message);
            return outcome;
          },
        }}
        placeholder=""
        ask={(question) => confirmPrompt(question)}
        openLink={(link) =>
          void openLinkTarget(link, {
            nativeShell: isNativeShell(),
            shellOpen: (url) => invokePlugin("plugin:shell|open", { path: url }),
            openWindow: (url) => void window.open(url, "_blank", "noopener,noreferrer"),
          })
        }
        onTitleChange={setTitle}
        onSaveFailed={(message) => setStatus(message)}
        emptyPaste={{
          normalize: async (text, options) => (await loadDocModel()).normalize(text, options),
          async createNote(markdown) {
            const vault = note.root.path;
            try {
              const path = await vaultNew(vault, deriveTitle(markdown.slice(0, 2000)));
              const modified = await vaultWrite(vault, path, markdown, null);
              await slot.open({ docId: `${note.docId.slice(0, note.docId.indexOf("/") + 1)}${path}`, root: note.root, path, markdown, modified });
            } catch (error) {
              setStatus(errorText(error));
            }
          },
          async removeEmptyNote() {
            await vaultDelete(note.root.path, note.path).catch((error: unknown) => setStatus(errorText(error)));
          },
        }}
      />
    </div>
  );
}
