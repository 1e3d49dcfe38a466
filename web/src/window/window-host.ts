// The window's side of the hand-offs: the folder roots (registry, folder document ids,
// connecting) and the notes (the list, the open note in the note surface, a PDF in the viewer).
// Parts that exist beside them (the PDF viewer, the export paths) hand in their own entries. The
// layout's tabs take notes handed over (from other windows, the capture road) in tabs of their own.

import type { ShellHost } from "../native";
import { parseFolderDocId, makeFolderDocId } from "../base/doc-id";
import type { RootsController } from "../roots";
import type { NotesController } from "../notes";
import { fileKind } from "../base/file-kinds";
import type { PdfOpening } from "../pdf";
import { kNoteOpenMark, type SurfaceEditor } from "../notes";
import type { ExportSurface } from "./export-surface";
import { runMenuId, type WindowActions } from "./actions";
import type { TabController } from "../tabs/tab-controller";
import type { StatusLineStore } from "./status-line";

export const kCapturedNoteOpenMark = "orvane:captured-note-open";

export interface WindowParts {
  notes: NotesController<SurfaceEditor>;
  /** The PDF viewer's opening; its menu ids (close-tab, close-window) flush the ink. */
  pdf?: PdfOpening;
  /** Whether a PDF is shown in the viewer now. */
  pdfShown?: () => boolean;
  exports?: Pick<ExportSurface, "commands">;
  /** Goes to the route `/app/note` of the active note; the layout's router supplies it. */
  goToNote?: (id: string) => void;
  /** The window's tabs: notes handed over open in a new tab. */
  tabs?: TabController;
  /** The window's status line (its messages clear themselves); the session's status without it. */
  status?: Pick<StatusLineStore, "show">;
}

/**
 * A menu id owned by another area of the window: the export paths, the PDF viewer or the note
 * surface (formatting, find, the table dialog, the source view). False when none took it.
 */
export function delegateMenuCommand(parts: WindowParts, id: string): boolean {
  const { notes, pdf, exports } = parts;
  if (exports?.commands.runMenuCommand(id)) return true;
  if (parts.pdfShown?.()) {
    void pdf?.runMenuCommand(id);
    return true;
  }
  if (notes.editor.runMenuCommand(id)) return true;
  void pdf?.runMenuCommand(id);
  return false;
}

/**
 * Opens a note of the list (or one handed to the window); the open note's pending save runs
 * first. The shell shows it by its kind: a PDF in the viewer, text in the note surface.
 */
export async function openInWindow(
  notes: NotesController<SurfaceEditor>,
  id: string,
): Promise<boolean> {
  const path = parseFolderDocId(id)?.path ?? null;
  // User Timing: from the open request to the first frame that shows the text (NoteSurface).
  if (path === null || fileKind(path) !== "pdf") performance.mark(kNoteOpenMark);
  return notes.session.open(id);
}

/** The shell host of a window; menu ids go through the window's action table. */
export function windowHost(
  roots: RootsController,
  parts: WindowParts,
  actions: WindowActions,
): ShellHost {
  const { notes } = parts;
  const { session, editor } = notes;
  return {
    roots: () => roots.registry(),
    currentFolderPath: () => {
      const open = session.view().open;
      const rootOfOpen = open ? notes.store().rootFor(open.id) : null;
      if (rootOfOpen) return rootOfOpen.path;
      return roots.selectedPath();
    },
    // The surface's leave check: the pending save runs now; a failed or stuck one asks.
    confirmLeave: () => editor.confirmLeave(() => session.save()),
    addFolder: (path) => roots.addFolder(path),
    folderDocId: makeFolderDocId,
    selectRoot: (rootId) => roots.select(rootId),
    openWhenListed: (docId) => session.openWhenListed(docId),
    openPdf: async (_root, _relativePath, docId) => {
      await openInWindow(notes, docId);
    },
    loadIntoNoteList: (_root, _relativePath, docId) => session.loadIntoNoteList(docId),
    openNoteInNewTab: async (root, relativePath) => {
      const id = makeFolderDocId(root.id, relativePath);
      if (parts.tabs) await parts.tabs.open(id, { newTab: true });
      else await openInWindow(notes, id);
    },
    closeSidebar: () => {},
    runMenuCommand: (id) => runMenuId(actions, id),
    noteListLoaded: () => session.view().loaded,
    subscribeNoteList(listener) {
      const stopNotes = session.subscribe(listener);
      const stopRoots = roots.subscribe(listener);
      return () => {
        stopNotes();
        stopRoots();
      };
    },
    // A captured note: read through the window's store (the watcher's batch may not have listed
    // it yet), into the list, then opened in a tab of its own.
    openCapturedNote: async (docId) => {
      const record = await notes
        .store()
        .get(docId)
        .catch(() => null);
      if (!record || record.deleted) return false;
      if (!session.view().notes.some((note) => note.id === docId))
        await session.loadIntoNoteList(docId).catch(() => undefined);
      const opened = parts.tabs
        ? await parts.tabs.open(docId, { newTab: true })
        : await openInWindow(notes, docId);
      if (opened && session.view().open?.id === docId) {
        // User Timing for the capture benchmark: the wall-clock time the note became active here.
        performance.mark(kCapturedNoteOpenMark, { detail: { id: docId, at: Date.now() } });
        parts.goToNote?.(docId);
      }
      return true;
    },
    showStatus: (text) => (parts.status ? parts.status.show(text) : session.showStatus(text)),
  };
}
