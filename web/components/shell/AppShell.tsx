"use client";

import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { exposeDocModel } from "@/src/docmodel/page-hook";
import { guardWindowClose } from "@/src/editor/close-guard";
import { systemClock } from "@/src/native/clock";
import {
  detectPlatform,
  invokePlugin,
  listenNative,
  mountShellSession,
  pickVaultDialog,
  vaultDelete,
  vaultMove,
  vaultOpen,
  vaultRead,
  vaultWrite,
  watchVault,
  windowLabel,
  type Platform,
  type StartOutcome,
} from "@/src/native";
import { creationTimes, pageLocalStore, pageStoreDeps } from "@/src/notes";
import { exportNoteStore } from "@/src/notes/export-store";
import type { NotesView } from "@/src/notes/window/note-session";
import { createNotesController, type NotesController } from "@/src/notes/window/notes-controller";
import { flushInkSaves, openPdfForViewer, type OpenedPdf } from "@/src/pdf";
import { createPdfOpening, type PdfOpening } from "@/src/pdf/pdf-opening";
import { folderRoots } from "@/src/roots";
import { parseFolderDocId } from "@/src/roots/doc-id";
import type { RootsController, RootsView } from "@/src/roots/window-roots";
import { registerShellCapture } from "../capture/shell-capture";
import { createExportSurface, type ExportSurface as ExportSurfaceState } from "../export/export-surface";
import { ExportSurface } from "../export/ExportSurface";
import { openedNoteSource } from "../export/opened-note-source";
import { NoteList } from "../notes/NoteList";
import { NotePane } from "../notes/NotePane";
import { createSurfaceEditor, type SurfaceEditor } from "@/src/notes/window/surface-editor";
import { FolderRoots } from "../roots/FolderRoots";
import { createPageRoots, kNoRootsView } from "../roots/page-roots";
import { openInWindow, windowHost } from "./window-host";

interface ShellState {
  platform: Platform;
  label: string | null;
  start: StartOutcome | "starting";
}

const kNoRoots: RootsView = kNoRootsView;
const kNoNotes: NotesView = { notes: [], loaded: false, open: null, conflict: false, status: null };
const noSource = <T,>(value: T) => ({ subscribe: () => () => {}, view: () => value });

/** The PDF in the viewer, with the id of the note it was opened for. */
interface ShownPdf {
  id: string;
  pdf: OpenedPdf;
}

/**
 * The application shell of a window: runs the window's native session (event subscriptions and
 * the opened-file hand-off), migrates the former folder once at start, and shows the sidebar
 * (folder roots and the note list) beside the open note (the note surface, or a PDF in the
 * viewer), and the export paths.
 */
export function AppShell({ hidden = false }: { hidden?: boolean }) {
  const [state, setState] = useState<ShellState | null>(null);
  const [roots, setRoots] = useState<RootsController | null>(null);
  const [notes, setNotes] = useState<NotesController<SurfaceEditor> | null>(null);
  const [pdfOpening, setPdfOpening] = useState<PdfOpening | null>(null);
  const [pdf, setPdf] = useState<ShownPdf | null>(null);
  const pdfShown = useRef<ShownPdf | null>(null);
  pdfShown.current = pdf;
  const [pdfStatus, setPdfStatus] = useState<string | null>(null);
  const [exports, setExports] = useState<ExportSurfaceState | null>(null);
  const rootsSource = roots ?? noSource(kNoRoots);
  const view = useSyncExternalStore(rootsSource.subscribe, rootsSource.view, () => kNoRoots);
  const notesSource = notes ? { subscribe: notes.session.subscribe, view: notes.session.view } : noSource(kNoNotes);
  const notesView = useSyncExternalStore(notesSource.subscribe, notesSource.view, () => kNoNotes);

  useEffect(() => {
    exposeDocModel(window);
    const platform = detectPlatform();
    const label = windowLabel();
    setState({ platform, label, start: "starting" });
    if (platform === "desktop") {
      // The folders' creation times are read from IndexedDB while the shell starts, not after.
      try {
        for (const root of folderRoots.readRootRegistry()) if (root.state !== "unavailable") void creationTimes.timesOf(root.path);
      } catch {
        // The roots' own start reports an unreadable registry.
      }
    }
    // The roots manager's watchers hand their batches to the note session, made just below.
    const late: { notes: NotesController<SurfaceEditor> | null } = { notes: null };
    const controller = createPageRoots(platform, () => late.notes, () => host.confirmLeave());
    setRoots(controller);
    const stopFollowingPage = controller.followPage(window, document);
    const noteController = createNotesController({
      editor: createSurfaceEditor(),
      // The note surface's own 400 ms wait drives saving; the session saves when asked.
      autosaveMs: null,
      roots: controller,
      // The roots manager watches the roots.
      watch: false,
      storeDeps: pageStoreDeps,
      vault: { vaultOpen, vaultMove, vaultRead, vaultWrite, vaultDelete, watchVault },
      times: creationTimes,
      account: pageLocalStore,
      platform,
      clock: systemClock,
      target: window,
      mark: (name) => void performance.mark(name),
    });
    late.notes = noteController;
    setNotes(noteController);
    const unregisterCapture = registerShellCapture(platform, controller, noteController);
    let openingFor: string | null = null;
    const opening = createPdfOpening({
      read: openPdfForViewer,
      flush: flushInkSaves,
      show: (next) => {
        setPdfStatus(null);
        setPdf(next && openingFor !== null ? { id: openingFor, pdf: next } : null);
      },
      fail: setPdfStatus,
    });
    // A PDF the session opened (from the list, a hand-off, a waiting open) goes to the viewer;
    // another note opening closes the viewer, its ink written first.
    const followOpen = () => {
      const open = noteController.session.view().open;
      if (open?.kind === "pdf") {
        if (openingFor === open.id) return;
        openingFor = open.id;
        const root = noteController.store().rootFor(open.id);
        const path = parseFolderDocId(open.id)?.path;
        if (root && path) void opening.openPdf(root, path);
      } else if (openingFor !== null) {
        openingFor = null;
        void opening.runMenuCommand("close-tab");
      }
    };
    const stopFollowing = noteController.session.subscribe(followOpen);
    setPdfOpening(opening);
    const exportSurface = createExportSurface(() => platform === "desktop", {
      note: openedNoteSource(noteController),
      store: exportNoteStore(() => noteController.store()),
    });
    setExports(exportSurface);
    const parts = { notes: noteController, pdf: opening, pdfShown: () => pdfShown.current !== null, exports: exportSurface };
    const host = windowHost(controller, parts);
    let live = true;
    let dispose = () => {};
    let releaseClose: (() => Promise<void>) | null = null;
    // Closing a main window waits for the open note's save and the PDF's ink; the capture window
    // closes itself.
    if (platform === "desktop" && label !== null && /^main(-\d+)?$/.test(label)) {
      const leave = async () => {
        await flushInkSaves();
        return host.confirmLeave();
      };
      void guardWindowClose({ invokePlugin, listen: listenNative, leave }).then(
        (release) => (live ? (releaseClose = release) : void release()),
        (error: unknown) => console.warn("[close] the close request could not be held for the note", error),
      );
    }
    // The registry is in place before a handed-over file looks for its root.
    void controller.start().then(() => {
      if (!live) return;
      noteController.start();
      const session = mountShellSession(host);
      dispose = () => session.dispose();
      void session.start.then((start) => {
        if (live) setState({ platform, label, start });
      });
    });
    return () => {
      live = false;
      dispose();
      stopFollowing();
      noteController.dispose();
      stopFollowingPage();
      unregisterCapture();
      controller.dispose();
      void releaseClose?.();
    };
  }, []);

  const open = notesView.open;
  return (
    <main
      className="app-shell"
      hidden={hidden}
      data-platform={state?.platform}
      data-window={state?.label}
      data-start={state?.start}
    >
      <aside className="sidebar app-chrome">
        <h1>Orvane</h1>
        {roots && view.ready && (
          <FolderRoots
            view={view}
            desktop={state?.platform === "desktop"}
            actions={{
              select: (rootId) => roots.select(rootId),
              addFolder: () => void roots.addFolderByDialog(),
              toggleSync: (rootId) => void roots.toggleSync(rootId),
              reveal: (rootId) => void roots.reveal(rootId),
              disconnect: (rootId) => void roots.disconnect(rootId),
              setSheetSync: (on) => roots.setSheetSync(on),
              closeSheet: () => roots.closeSheet(),
              connectSheet: () => void roots.connectSheet(),
            }}
          />
        )}
        {notes && <NoteList notes={notesView.notes} loaded={notesView.loaded} openId={open?.id ?? null} onOpen={(id) => void openInWindow(notes, id)} />}
      </aside>
      {notes && (
        <NotePane
          notes={notes}
          view={pdfStatus !== null && open?.kind === "pdf" ? { ...notesView, status: pdfStatus } : notesView}
          phone={state?.platform === "mobile"}
          pdf={pdf && open?.id === pdf.id ? pdf.pdf : null}
          onClosePdf={() => void pdfOpening?.runMenuCommand("close-tab")}
        />
      )}
      {exports && !hidden && <ExportSurface surface={exports} desktop={state?.platform === "desktop"} />}
    </main>
  );
}
