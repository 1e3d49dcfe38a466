// The window's side of the notes, put together from its parts: the note list and its refresh
// (`note-list.ts`), saving with conflict detection and the conflict bar's two answers
// (`note-saving.ts`), and the file name that follows the title (`title-follow.ts`), over the
// state they share (`session-state.ts`). Here: opening a note by its kind, the user's input,
// the user's own rename and delete, and the change batches of the folder roots.

import { stemOf, type NoteRecord } from "../../docmodel";
import type { Clock } from "../../native";
import type { VaultChangedEvent } from "../../native";
import { errorText } from "../../base/errors";
import type { Platform } from "../../native";
import type { VaultClient } from "../../native";
import { createListeners } from "../../base/store";
import type { CreationTimeBook } from "../../roots";
import { makeFolderDocId } from "../../base/doc-id";
import type { FolderRoot } from "../../roots";
import type { CombinedNoteStore } from "../combined-store";
import { fileKind, isPdfFile, type FileKind } from "../../base/file-kinds";
import { inkPathFor } from "../../base/ink-path";
import { fileStemOf, isUntitledStem } from "../title-stem";
import { remapVaultCreatedAt } from "../vault-store";
import { serialQueue } from "./coalesce";
import { createNoteList, kRefreshMarks } from "./note-list";
import { createNoteSaving } from "./note-saving";
import type { EditorPort, FolderMirrorHooks, FolderRenameDetail, WindowEventsPort } from "./ports";
import { createSessionCore, pathOf } from "./session-state";
import { createTitleFollow, followsTitle, titleOfText } from "./title-follow";

export { kRefreshMarks } from "./note-list";
export { followsTitle, kFollowMs } from "./title-follow";

export const kCouldNotOpenFileText = "Could not open file";
/** What opening a note that no store of this window holds says (there is no online service to wait for). */
export const kMissingNoteTexts = {
  note: "That note isn't here.",
  folder: "That note isn't in its folder any more — it may have been moved or deleted.",
} as const;
// An ink file that is not there is nothing to move.
const kNothingToMove = /source not found|no such file|os error 2(?!\d)/i;

export interface OpenNoteView {
  id: string;
  kind: FileKind;
  title: string;
}

export interface NotesView {
  notes: readonly NoteRecord[];
  loaded: boolean;
  open: OpenNoteView | null;
  conflict: boolean;
  /** The last failure shown to the user, until the next one or a successful save. */
  status: string | null;
}

export interface NoteSessionDeps {
  store: () => CombinedNoteStore;
  editor: EditorPort;
  clock: Clock;
  now: () => number;
  platform: () => Platform;
  vault: Pick<VaultClient, "vaultOpen" | "vaultMove" | "vaultRead" | "vaultWrite" | "vaultDelete">;
  /** The registered roots, read when a batch is handled. */
  roots: () => readonly FolderRoot[];
  /** The window's current folder path (the title follow skips a rename when it changed). */
  currentFolderPath: () => string | null;
  times: CreationTimeBook;
  events: WindowEventsPort;
  mirror?: FolderMirrorHooks;
  /** Where failures are logged (user errors under "[user-error]", ink moves, refreshes). */
  log?: (...items: unknown[]) => void;
  /** User Timing marks of the refresh (`kRefreshMarks`), for the benchmark. */
  mark?: (name: string) => void;
  /** A passing message (a file the desktop could not open) for the window's status line, which clears itself; the view's `status` without it. */
  notify?: (text: string) => void;
}

export interface NoteSession {
  view(): NotesView;
  subscribe(listener: () => void): () => void;
  /** Opens a note by its kind; false when the open note could not be left or the note not read. */
  open(id: string): Promise<boolean>;
  /** The user chose to leave the open note without its unsaved changes: its pending edit is dropped. */
  discardPending(): void;
  /** The editor's text changed by the user's input. */
  edited(): void;
  /**
   * Saves the pending edit of the open note: the text given (the editor's autosave hands in the
   * text it saves), or without one the editor's text now (a leave, a rename, the menu's save).
   * True when nothing is left unsaved.
   */
  save(text?: string): Promise<boolean>;
  useDiskVersion(): Promise<void>;
  keepMyVersion(): Promise<void>;
  renameNote(id: string, title: string): Promise<boolean>;
  deleteNote(id: string): Promise<boolean>;
  /** A change batch of a root's watcher, started on `watchedPath`; batches are handled in order. */
  handleBatch(rootId: string, watchedPath: string, change: VaultChangedEvent): Promise<void>;
  /** Re-lists every store; one refresh runs at a time and one waits. */
  refresh(): Promise<void>;
  /** The next refresh opens this note once the list holds it. */
  openWhenListed(id: string): void;
  /** Reads one note into the list (which then counts as loaded) ahead of a refresh. */
  loadIntoNoteList(id: string): Promise<void>;
  /** The window's `orvane:folder-rename`: the note moved to a new id. */
  onFolderRename(detail: FolderRenameDetail): void;
  /** Shows a message in the status line, until the next one or a successful save. */
  showStatus(text: string): void;
  /** Empties the editor when the open note is this one (its folder was disconnected); nothing is saved. */
  closeIfOpen(id: string): void;
  dispose(): void;
}

const kindOf = (id: string): FileKind => {
  const path = pathOf(id);
  return path === null ? "note" : fileKind(path);
};

/** The sentence for a note that could not be found when it was opened. */
export function missingNoteText(id: string): string {
  return pathOf(id) !== null ? kMissingNoteTexts.folder : kMissingNoteTexts.note;
}

export function createNoteSession(deps: NoteSessionDeps): NoteSession {
  const { editor } = deps;
  const listeners = createListeners();
  const core = createSessionCore(deps, listeners.notify);
  const { state, publish, log, mirror } = core;
  const notify = deps.notify ?? ((text: string) => publish({ status: text }));
  // Each open takes a turn; an open overtaken by a later one while it read its note gives way.
  let openTurn = 0;
  const batches = serialQueue();

  /** The note moved to a new id: pending edit, open note, waiting note and list entry follow. */
  const moveId = (from: string, to: string) => {
    if (from === to) return;
    const title = stemOf(pathOf(to) ?? to);
    if (state.pending === from) state.pending = to;
    if (state.waiting === from) state.waiting = to;
    // The file has its new name now: the list shows that from here on.
    if (state.typedTitle?.id === from) state.typedTitle = null;
    const open = state.current;
    if (open?.id === from) {
      open.id = to;
      publish({ open: { id: to, kind: open.kind, title } });
    }
    core.setEntry(from, (note) => ({ ...note, id: to, title }));
  };

  const follow = createTitleFollow(core, { save: () => saving.save(), moveId });
  const saving = createNoteSaving(core, follow);
  const list = createNoteList(core, {
    open: (id) => session.open(id),
    listed: saving.checkOpenNote,
  });

  /** The open note goes: the editor empties and nothing is saved. */
  const closeOpen = () => {
    follow.stop();
    state.current = null;
    state.pending = null;
    editor.setText("");
    publish({ open: null, conflict: false });
  };

  const moveInk = async (rootPath: string, from: string, to: string) => {
    try {
      const ink = await deps.vault.vaultRead(rootPath, inkPathFor(from));
      await deps.vault.vaultWrite(rootPath, inkPathFor(to), ink.markdown, null);
      await deps.vault.vaultDelete(rootPath, inkPathFor(from));
    } catch (error) {
      if (!kNothingToMove.test(errorText(error))) log("[notes] the ink file did not move:", error);
    }
  };

  const session: NoteSession = {
    view: () => state.view,
    subscribe: listeners.add,

    async open(id) {
      // The open note again: nothing to do, and its unsaved typing stays as it is.
      if (state.current?.id === id) return true;
      const turn = ++openTurn;
      if (state.current && !(await saving.save())) return false;
      const kind = kindOf(id);
      const store = deps.store();
      if (kind === "external") {
        const root = store.rootFor(id);
        const path = pathOf(id);
        try {
          if (!root || path === null) throw new Error(kCouldNotOpenFileText);
          await deps.vault.vaultOpen(root.path, path);
        } catch (error) {
          log("[notes] could not open the file outside:", error);
          notify(kCouldNotOpenFileText);
        }
        return true;
      }
      follow.stop();
      let record: NoteRecord | null;
      if (kind === "pdf") {
        record = state.view.notes.find((note) => note.id === id) ?? null;
      } else {
        try {
          record = await store.get(id);
        } catch (error) {
          core.showError("open that file", error, id);
          return false;
        }
      }
      if (turn !== openTurn) return false;
      if (!record && kind !== "pdf") {
        log("[notes] the note to open was not found:", id);
        publish({ status: missingNoteText(id) });
        return false;
      }
      const text = record?.markdown ?? "";
      const folderNote = pathOf(id) !== null;
      const stem = fileStemOf(pathOf(id) ?? id);
      state.current = {
        id,
        kind,
        lastSeen: folderNote && deps.platform() === "desktop" && record ? record.updatedAt : null,
        lastText: text,
        follow: followsTitle(stem, text),
      };
      state.pending = null;
      state.typedTitle = null;
      if (kind !== "pdf") editor.setText(text);
      publish({
        open: { id, kind, title: record?.title ?? stemOf(pathOf(id) ?? id) },
        conflict: false,
        status: null,
      });
      return true;
    },

    edited() {
      const note = state.current;
      if (!note || note.kind === "pdf") return;
      state.pending = note.id;
      if (note.kind === "note" && deps.store().canRename(note.id)) {
        const stem = fileStemOf(pathOf(note.id) ?? note.id);
        if (note.follow || isUntitledStem(stem)) {
          const title = titleOfText(editor.text());
          state.typedTitle = { id: note.id, title };
          core.setEntry(note.id, (entry) => (entry.title === title ? entry : { ...entry, title }));
        }
      }
    },

    save: saving.save,

    discardPending() {
      state.pending = null;
    },

    useDiskVersion: saving.useDiskVersion,
    keepMyVersion: saving.keepMyVersion,

    async renameNote(id, title) {
      if (state.current?.id === id && !(await saving.save())) return false;
      const store = deps.store();
      let newId: string;
      try {
        newId = await store.rename(id, title);
      } catch (error) {
        core.showError("rename the note", error, id);
        return false;
      }
      if (newId === id) return true;
      const root = store.rootFor(id);
      const from = pathOf(id);
      const to = pathOf(newId);
      moveId(id, newId);
      mirror.renamed(root?.id ?? null, id, newId);
      if (root && from !== null && to !== null && isPdfFile(from))
        await moveInk(root.path, from, to);
      return true;
    },

    async deleteNote(id) {
      try {
        await deps.store().remove(id);
      } catch (error) {
        core.showError("delete the note", error, id);
        return false;
      }
      mirror.deleted(id);
      if (state.current?.id === id) closeOpen();
      publish({ notes: state.view.notes.filter((note) => note.id !== id) });
      return true;
    },

    handleBatch: (rootId, watchedPath, change) =>
      batches(async () => {
        core.mark(kRefreshMarks.batch);
        const registered = () =>
          deps.roots().some((root) => root.id === rootId && root.path === watchedPath);
        if (state.disposed || !registered()) return;
        for (const pair of change.renames) {
          if (isPdfFile(pair.from)) {
            try {
              await deps.vault.vaultMove(watchedPath, inkPathFor(pair.from), inkPathFor(pair.to));
            } catch (error) {
              if (!kNothingToMove.test(errorText(error)))
                log("[notes] the ink file did not move:", error);
            }
            if (!registered()) return;
          }
          let from: string;
          let to: string;
          try {
            from = makeFolderDocId(rootId, pair.from);
            to = makeFolderDocId(rootId, pair.to);
          } catch {
            continue;
          }
          await remapVaultCreatedAt(deps.times, watchedPath, from, to);
          mirror.renamed(rootId, from, to);
          deps.events.emitFolderRename({ rootId, from, to });
        }
        mirror.filesChanged(rootId);
        void list.refresh();
      }),

    refresh: list.refresh,
    openWhenListed: list.openWhenListed,
    loadIntoNoteList: list.loadIntoNoteList,

    onFolderRename({ from, to }) {
      moveId(from, to);
    },

    showStatus(text) {
      publish({ status: text });
    },

    closeIfOpen(id) {
      if (state.current?.id === id) closeOpen();
    },

    dispose() {
      state.disposed = true;
      follow.stop();
      listeners.clear();
    },
  };
  return session;
}
