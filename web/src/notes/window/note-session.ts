// The window's side of the notes: the note list and its refresh, the open note with its pending
// edit and last-seen modification time, saving with conflict detection, the conflict bar's two
// answers, the file name that follows the title, the user's own rename and delete, and the
// change batches of the folder roots.
//
// Design note. Two rules keep a save from ever being lost or reported as a conflict with
// itself. Saves run one at a time (a second save waits for the first and then writes with the
// time the first answered), and save step 1 clears the pending edit before the write answers;
// while a save of the open note is in flight the refresh leaves the open note alone and looks
// at it again once the save settled, so a listing taken between the write and its answer is
// never compared with the old last-seen time. Every failure puts the pending edit back; the
// text stays in the editor.

import { stemOf } from "../../docmodel/doc-tree";
import { deriveTitle } from "../../docmodel/title";
import type { NoteRecord } from "../../docmodel/types";
import type { Clock } from "../../native/clock";
import type { VaultChangedEvent } from "../../native/commands";
import { errorText, parseVaultConflict } from "../../native/errors";
import type { Platform } from "../../native/platform";
import type { VaultClient } from "../../native/vault-client";
import type { CreationTimeBook } from "../../roots/created-at-db";
import { makeFolderDocId, parseFolderDocId } from "../../roots/doc-id";
import type { FolderRoot } from "../../roots/registry";
import { folderErrorMessage, userErrorMessage } from "../../layout/user-error";
import type { CombinedNoteStore } from "../combined-store";
import { fileKind, isPdfFile, type FileKind } from "../file-kinds";
import { inkPathFor } from "../../pdf/ink-path";
import { fileStemOf, isUntitledStem, titleToFileStem } from "../title-stem";
import { remapVaultCreatedAt } from "../vault-store";
import { coalesce, serialQueue } from "./coalesce";
import {
  noMirror,
  type EditorPort,
  type FolderMirrorHooks,
  type FolderRenameDetail,
  type WindowEventsPort,
} from "./ports";
import { createListeners } from "../../base/store";

export const kFollowMs = 1200;
export const kCouldNotOpenFileText = "Could not open file";
export const kNoteNotFoundText = "Note not found";
/** What opening a note that no store of this window holds says (there is no online service to wait for). */
export const kMissingNoteTexts = {
  note: "That note isn't here.",
  folder: "That note isn't in its folder any more — it may have been moved or deleted.",
} as const;
const kTitleInput = 2000;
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

export const kRefreshMarks = {
  batch: "orvane:notes-batch",
  start: "orvane:notes-refresh-start",
  listed: "orvane:notes-listed",
  replaced: "orvane:notes-replaced",
  done: "orvane:notes-refreshed",
} as const;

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

interface OpenNote {
  id: string;
  kind: FileKind;
  /** The modification time the editor last saw; null outside the desktop's folders. */
  lastSeen: number | null;
  /** The text last loaded or saved. */
  lastText: string;
  follow: boolean;
}

const pathOf = (id: string) => parseFolderDocId(id)?.path ?? null;
const kindOf = (id: string): FileKind => {
  const path = pathOf(id);
  return path === null ? "note" : fileKind(path);
};
const titleOfText = (text: string) => deriveTitle(text.slice(0, kTitleInput));

/** The sentence for a note that could not be found when it was opened. */
export function missingNoteText(id: string): string {
  return pathOf(id) !== null ? kMissingNoteTexts.folder : kMissingNoteTexts.note;
}

/** Whether a note opened with this text lets its file take the title as its name. */
export function followsTitle(stem: string, text: string): boolean {
  if (isUntitledStem(stem)) return true;
  if (stem === titleToFileStem(titleOfText(text))) return true;
  return stem !== "" && text.startsWith(stem);
}

export function listSignature(notes: readonly NoteRecord[]): string {
  return notes.map((note) => `${note.id}\u0001${note.title}\u0001${note.updatedAt}`).join("\n");
}

export function createNoteSession(deps: NoteSessionDeps): NoteSession {
  const { editor, clock } = deps;
  const mirror = deps.mirror ?? noMirror;
  const log = deps.log ?? ((...items: unknown[]) => console.warn(...items));
  const mark = deps.mark ?? (() => {});
  const listeners = createListeners();
  let view: NotesView = { notes: [], loaded: false, open: null, conflict: false, status: null };

  let current: OpenNote | null = null;
  let pending: string | null = null;
  let waiting: string | null = null;
  let signature: string | null = null;
  let lastListed: readonly NoteRecord[] | null = null;
  let savesInFlight = 0;
  // The title the list shows for the open note while its file still has its old name: the typed
  // one. A refresh lists the file's name until the rename lands, and must not put it back.
  let typedTitle: { id: string; title: string } | null = null;
  let recheckAfterSave = false;
  let cancelFollow: (() => void) | null = null;
  let disposed = false;
  // Each open takes a turn; an open overtaken by a later one while it read its note gives way.
  let openTurn = 0;
  const saves = serialQueue();
  const batches = serialQueue();

  const publish = (changes: Partial<NotesView>) => {
    view = { ...view, ...changes };
    listeners.notify();
  };
  const notify = deps.notify ?? ((text: string) => publish({ status: text }));
  const showError = (action: string, error: unknown, id: string) =>
    publish({
      status: (pathOf(id) !== null ? folderErrorMessage : userErrorMessage)(action, error, log),
    });
  const stopFollow = () => {
    cancelFollow?.();
    cancelFollow = null;
  };
  const setEntry = (id: string, change: (note: NoteRecord) => NoteRecord) => {
    const at = view.notes.findIndex((note) => note.id === id);
    if (at < 0) return;
    const next = change(view.notes[at]!);
    // Typing that leaves the title as it was must not copy a list of 100,000 notes per key.
    if (next === view.notes[at]) return;
    const notes = view.notes.slice();
    notes[at] = next;
    publish({ notes });
  };

  /** The note moved to a new id: pending edit, open note, waiting note and list entry follow. */
  const moveId = (from: string, to: string) => {
    if (from === to) return;
    const title = stemOf(pathOf(to) ?? to);
    if (pending === from) pending = to;
    if (waiting === from) waiting = to;
    // The file has its new name now: the list shows that from here on.
    if (typedTitle?.id === from) typedTitle = null;
    if (current?.id === from) {
      current.id = to;
      publish({ open: { id: to, kind: current.kind, title } });
    }
    setEntry(from, (note) => ({ ...note, id: to, title }));
  };

  const scheduleFollow = (note: OpenNote, text: string) => {
    const store = deps.store();
    if (!store.canRename(note.id)) return;
    const path = pathOf(note.id) ?? note.id;
    const stem = fileStemOf(path);
    const title = titleOfText(text);
    if (isUntitledStem(stem)) note.follow = true;
    if (title === "" || title === "Untitled" || titleToFileStem(title) === stem) return;
    if (!note.follow || editor.composing() || isPdfFile(path)) return;
    stopFollow();
    const folder = deps.currentFolderPath();
    const id = note.id;
    cancelFollow = clock.after(kFollowMs, () => {
      cancelFollow = null;
      void runFollow(note, id, title, folder);
    });
  };

  const runFollow = async (note: OpenNote, id: string, title: string, folder: string | null) => {
    const store = deps.store();
    const stillOpen = () => current === note && note.id === id;
    if (!store.canRename(id) || editor.renameFieldOpen() || !stillOpen()) return;
    if (folder !== null && deps.currentFolderPath() !== folder) return;
    if (!(await session.save()) || !stillOpen()) return;
    // That save wrote newer typing and scheduled a rename of its own: the newer title wins.
    if (cancelFollow !== null) return;
    let newId: string;
    try {
      newId = await store.rename(id, title);
    } catch (error) {
      log("[notes] the file could not follow the title:", error);
      return;
    }
    if (!newId || newId === id) {
      note.follow = false;
      if (typedTitle?.id === id) typedTitle = null;
      return;
    }
    moveId(id, newId);
    mirror.renamed(parseFolderDocId(id)?.rootId ?? null, id, newId);
  };

  const saveNow = async (given?: string): Promise<boolean> => {
    const note = current;
    if (!note || pending !== note.id) return true;
    pending = null;
    const text = given ?? editor.text();
    const id = note.id;
    savesInFlight++;
    try {
      const time = await deps.store().writeText(id, text, note.lastSeen);
      if (current === note) {
        note.lastSeen = time;
        note.lastText = text;
      }
      if (view.status !== null) publish({ status: null });
      mirror.localChange(note.id);
      scheduleFollow(note, text);
      return true;
    } catch (error) {
      pending ??= note.id;
      if (parseVaultConflict(error) !== null) {
        if (current === note) publish({ conflict: true });
      } else {
        showError("save", error, id);
      }
      return false;
    } finally {
      savesInFlight--;
      if (savesInFlight === 0 && recheckAfterSave) {
        recheckAfterSave = false;
        void checkOpenNote();
      }
    }
  };

  /** Refresh step 5: the open note is newer on disk. */
  const checkOpenNote = async () => {
    const note = current;
    if (!note || note.lastSeen === null) return;
    if (savesInFlight > 0) {
      recheckAfterSave = true;
      return;
    }
    const entry = view.notes.find((candidate) => candidate.id === note.id);
    if (!entry || entry.updatedAt <= note.lastSeen) return;
    if (pending !== null || editor.text() !== note.lastText) {
      publish({ conflict: true });
      return;
    }
    const record = await deps
      .store()
      .get(note.id)
      .catch(() => null);
    if (!record || current !== note || pending !== null || editor.text() !== note.lastText) return;
    editor.setText(record.markdown);
    note.lastSeen = record.updatedAt;
    note.lastText = record.markdown;
    publish({ conflict: false });
  };

  const openWaitingIfListed = () => {
    if (waiting === null || !view.notes.some((note) => note.id === waiting)) return;
    const id = waiting;
    waiting = null;
    publish({ status: null });
    void session.open(id);
  };

  const withTypedTitle = (notes: NoteRecord[]): NoteRecord[] => {
    const typed = typedTitle;
    if (typed === null || current?.id !== typed.id) return notes;
    const at = notes.findIndex((note) => note.id === typed.id);
    if (at < 0 || notes[at]!.title === typed.title) return notes;
    const shown = notes.slice();
    shown[at] = { ...notes[at]!, title: typed.title };
    return shown;
  };

  const refresh = coalesce(async () => {
    let notes: NoteRecord[];
    mark(kRefreshMarks.start);
    try {
      notes = await deps.store().list();
    } catch (error) {
      log("[notes] the note list could not be refreshed:", error);
      return;
    }
    if (disposed) return;
    mark(kRefreshMarks.listed);
    if (!view.loaded) publish({ loaded: true });
    // The very records of the last refresh, in order, have its signature: no need to form it.
    const same =
      lastListed !== null &&
      notes.length === lastListed.length &&
      notes.every((note, k) => note === lastListed![k]);
    lastListed = notes;
    if (!same) notes = withTypedTitle(notes);
    const next = same ? signature : listSignature(notes);
    if (next === signature) {
      openWaitingIfListed();
      mark(kRefreshMarks.done);
      return;
    }
    signature = next;
    publish({ notes });
    mark(kRefreshMarks.replaced);
    openWaitingIfListed();
    await checkOpenNote();
    mark(kRefreshMarks.done);
  });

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
    view: () => view,
    subscribe(listener) {
      return listeners.add(listener);
    },

    async open(id) {
      // The open note again: nothing to do, and its unsaved typing stays as it is.
      if (current?.id === id) return true;
      const turn = ++openTurn;
      if (current && !(await session.save())) return false;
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
      stopFollow();
      let record: NoteRecord | null;
      if (kind === "pdf") {
        record = view.notes.find((note) => note.id === id) ?? null;
      } else {
        try {
          record = await store.get(id);
        } catch (error) {
          showError("open that file", error, id);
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
      current = {
        id,
        kind,
        lastSeen: folderNote && deps.platform() === "desktop" && record ? record.updatedAt : null,
        lastText: text,
        follow: followsTitle(stem, text),
      };
      pending = null;
      typedTitle = null;
      if (kind !== "pdf") editor.setText(text);
      publish({
        open: { id, kind, title: record?.title ?? stemOf(pathOf(id) ?? id) },
        conflict: false,
        status: null,
      });
      return true;
    },

    edited() {
      const note = current;
      if (!note || note.kind === "pdf") return;
      pending = note.id;
      if (note.kind === "note" && deps.store().canRename(note.id)) {
        const stem = fileStemOf(pathOf(note.id) ?? note.id);
        if (note.follow || isUntitledStem(stem)) {
          const title = titleOfText(editor.text());
          typedTitle = { id: note.id, title };
          setEntry(note.id, (entry) => (entry.title === title ? entry : { ...entry, title }));
        }
      }
    },

    save: (text) => saves(() => saveNow(text)),

    discardPending() {
      pending = null;
    },

    async useDiskVersion() {
      publish({ conflict: false });
      pending = null;
      stopFollow();
      const note = current;
      if (!note) return;
      const record = await deps
        .store()
        .get(note.id)
        .catch(() => null);
      if (!record || current !== note) return;
      editor.setText(record.markdown);
      note.lastSeen = record.updatedAt;
      note.lastText = record.markdown;
    },

    keepMyVersion: () =>
      saves(async () => {
        const note = current;
        if (!note) return;
        publish({ conflict: false });
        const text = editor.text();
        const was = pending;
        pending = null;
        savesInFlight++;
        try {
          // The user chose this text over the disk's: written without the test.
          const time = await deps.store().writeText(note.id, text, null);
          if (current === note) {
            note.lastSeen = time;
            note.lastText = text;
          }
          setEntry(note.id, (entry) => ({ ...entry, updatedAt: deps.now() }));
          publish({ status: null });
          mirror.localChange(note.id);
        } catch (error) {
          pending ??= was ?? note.id;
          if (current === note) publish({ conflict: true });
          showError("keep your version", error, note.id);
        } finally {
          savesInFlight--;
          if (savesInFlight === 0 && recheckAfterSave) {
            recheckAfterSave = false;
            void checkOpenNote();
          }
        }
      }),

    async renameNote(id, title) {
      if (current?.id === id && !(await session.save())) return false;
      const store = deps.store();
      let newId: string;
      try {
        newId = await store.rename(id, title);
      } catch (error) {
        showError("rename the note", error, id);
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
        showError("delete the note", error, id);
        return false;
      }
      mirror.deleted(id);
      if (current?.id === id) {
        stopFollow();
        current = null;
        pending = null;
        editor.setText("");
        publish({ open: null, conflict: false });
      }
      publish({ notes: view.notes.filter((note) => note.id !== id) });
      return true;
    },

    handleBatch: (rootId, watchedPath, change) =>
      batches(async () => {
        mark(kRefreshMarks.batch);
        const registered = () =>
          deps.roots().some((root) => root.id === rootId && root.path === watchedPath);
        if (disposed || !registered()) return;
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
        void refresh();
      }),

    refresh,

    openWhenListed(id) {
      waiting = id;
      openWaitingIfListed();
    },

    async loadIntoNoteList(id) {
      const record = await deps.store().get(id);
      if (!record) throw new Error(kNoteNotFoundText);
      if (!view.notes.some((note) => note.id === id))
        publish({ notes: [{ ...record, markdown: "" }, ...view.notes] });
      if (!view.loaded) publish({ loaded: true });
      openWaitingIfListed();
    },

    onFolderRename({ from, to }) {
      moveId(from, to);
    },

    showStatus(text) {
      publish({ status: text });
    },

    closeIfOpen(id) {
      if (current?.id !== id) return;
      stopFollow();
      current = null;
      pending = null;
      editor.setText("");
      publish({ open: null, conflict: false });
    },

    dispose() {
      disposed = true;
      stopFollow();
      listeners.clear();
    },
  };
  return session;
}
