// What the parts of the note session share: the view they publish, the open note with its
// pending edit, the note waiting to be opened, and the title typed ahead of the file's rename.
// One session owns one of these; its parts (the list, the save and conflict, the title follow)
// read and change it in turn, never at once (each runs between two awaits).

import type { NoteRecord } from "../../docmodel";
import { folderErrorMessage, userErrorMessage } from "../../base/user-error";
import { parseFolderDocId } from "../../base/doc-id";
import type { FileKind } from "../../base/file-kinds";
import type { NoteSessionDeps, NotesView } from "./note-session";
import { noMirror, type FolderMirrorHooks } from "./ports";

export interface OpenNote {
  id: string;
  kind: FileKind;
  /** The modification time the editor last saw; null outside the desktop's folders. */
  lastSeen: number | null;
  /** The text last loaded or saved. */
  lastText: string;
  follow: boolean;
}

export interface SessionState {
  view: NotesView;
  current: OpenNote | null;
  pending: string | null;
  waiting: string | null;
  /**
   * The title the list shows for the open note while its file still has its old name: the
   * typed one. A refresh lists the file's name until the rename lands, and must not put it back.
   */
  typedTitle: { id: string; title: string } | null;
  disposed: boolean;
}

export interface SessionCore {
  deps: NoteSessionDeps;
  state: SessionState;
  mirror: FolderMirrorHooks;
  log(...items: unknown[]): void;
  mark(name: string): void;
  publish(changes: Partial<NotesView>): void;
  /** Changes one entry of the list (no new list when the entry stays the same). */
  setEntry(id: string, change: (note: NoteRecord) => NoteRecord): void;
  /** A failure in the words of a folder note or of the browser's own notes. */
  showError(action: string, error: unknown, id: string): void;
}

export const pathOf = (id: string) => parseFolderDocId(id)?.path ?? null;

export function createSessionCore(deps: NoteSessionDeps, told: () => void): SessionCore {
  const log = deps.log ?? ((...items: unknown[]) => console.warn(...items));
  const state: SessionState = {
    view: { notes: [], loaded: false, open: null, conflict: false, status: null },
    current: null,
    pending: null,
    waiting: null,
    typedTitle: null,
    disposed: false,
  };
  const publish = (changes: Partial<NotesView>) => {
    state.view = { ...state.view, ...changes };
    told();
  };
  return {
    deps,
    state,
    mirror: deps.mirror ?? noMirror,
    log,
    mark: deps.mark ?? (() => {}),
    publish,
    setEntry(id, change) {
      const { notes } = state.view;
      const at = notes.findIndex((note) => note.id === id);
      if (at < 0) return;
      const next = change(notes[at]!);
      // Typing that leaves the title as it was must not copy a list of 100,000 notes per key.
      if (next === notes[at]) return;
      const changed = notes.slice();
      changed[at] = next;
      publish({ notes: changed });
    },
    showError: (action, error, id) =>
      publish({
        status: (pathOf(id) !== null ? folderErrorMessage : userErrorMessage)(action, error, log),
      }),
  };
}
