"use client";

import { useEffect, useState, useSyncExternalStore } from "react";
import { OpenedPdfView } from "@/components/pdf/OpenedPdfView";
import { exposeDocModel } from "@/src/docmodel/page-hook";
import { guardWindowClose } from "@/src/editor/close-guard";
import { surfaceFor } from "@/src/editor/surface-prefs";
import { detectPlatform, invokePlugin, listenNative, mountShellSession, pickVaultDialog, vaultList, windowLabel, type Platform, type StartOutcome } from "@/src/native";
import { fileKind, isTextFile } from "@/src/notes/file-kinds";
import { flushInkSaves, openPdfForViewer, type OpenedPdf } from "@/src/pdf";
import { createPdfOpening, type PdfOpening } from "@/src/pdf/pdf-opening";
import { folderRoots } from "@/src/roots";
import { createRootsController, type RootsController, type RootsView } from "@/src/roots/window-roots";
import { NoteSurfaceHost } from "../editor/NoteSurfaceHost";
import { createOpenedNoteSlot, type OpenedNoteSlot } from "../editor/opened-note";
import { createExportSurface, type ExportSurface as ExportSurfaceState } from "../export/export-surface";
import { ExportSurface } from "../export/ExportSurface";
import { openedNoteSource } from "../export/opened-note-source";
import { NoteRoots } from "../roots/NoteRoots";
import { openFolderNote, windowHost } from "./window-host";

interface ShellState {
  platform: Platform;
  label: string | null;
  start: StartOutcome | "starting";
}

const kNoRoots: RootsView = { ready: false, roots: [], selectedId: null, files: null, error: null };
const noController = { subscribe: () => () => {}, view: () => kNoRoots };

/**
 * The application shell of a window: runs the window's native session (event subscriptions and
 * the opened-file hand-off), migrates the former folder once at start, and shows the folder
 * roots, the note the window opened or an opened PDF, and the export paths.
 */
export function AppShell({ hidden = false }: { hidden?: boolean }) {
  const [state, setState] = useState<ShellState | null>(null);
  const [roots, setRoots] = useState<RootsController | null>(null);
  const [slot] = useState<OpenedNoteSlot>(createOpenedNoteSlot);
  const [pdfOpening, setPdfOpening] = useState<PdfOpening | null>(null);
  const [pdf, setPdf] = useState<OpenedPdf | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [exports, setExports] = useState<ExportSurfaceState | null>(null);
  const source = roots ?? noController;
  const view = useSyncExternalStore(source.subscribe, source.view, () => kNoRoots);

  useEffect(() => {
    exposeDocModel(window);
    const platform = detectPlatform();
    const label = windowLabel();
    setState({ platform, label, start: "starting" });
    const controller = createRootsController({ roots: folderRoots, vaultList, pickVaultDialog, desktop: platform === "desktop" });
    setRoots(controller);
    const opening = createPdfOpening({
      read: openPdfForViewer,
      flush: flushInkSaves,
      show: (next) => {
        setStatus(null);
        setPdf(next);
      },
      fail: setStatus,
    });
    setPdfOpening(opening);
    const exportSurface = createExportSurface(() => platform === "desktop", { note: openedNoteSource(slot) });
    setExports(exportSurface);
    let live = true;
    let dispose = () => {};
    let releaseClose: (() => Promise<void>) | null = null;
    // Closing a main window waits for the open note's save and the PDF's ink; the capture window
    // closes itself.
    if (platform === "desktop" && label !== null && /^main(-\d+)?$/.test(label)) {
      const leave = async () => {
        await flushInkSaves();
        return slot.surface.current ? slot.surface.current.confirmLeave() : true;
      };
      void guardWindowClose({ invokePlugin, listen: listenNative, leave }).then(
        (release) => (live ? (releaseClose = release) : void release()),
        (error: unknown) => console.warn("[close] the close request could not be held for the note", error),
      );
    }
    // The registry is in place before a handed-over file looks for its root.
    void controller.start().then(() => {
      if (!live) return;
      const session = mountShellSession(
        windowHost(controller, {
          slot,
          pdf: {
            openPdf: (root, relativePath) => opening.openPdf(root, relativePath),
            runMenuCommand: (id) => void opening.runMenuCommand(id),
          },
          exports: exportSurface,
        }),
      );
      dispose = () => session.dispose();
      void session.start.then((start) => {
        if (live) setState({ platform, label, start });
      });
    });
    return () => {
      live = false;
      dispose();
      void releaseClose?.();
    };
  }, [slot]);

  return (
    <main
      className="app-shell"
      hidden={hidden}
      data-platform={state?.platform}
      data-window={state?.label}
      data-start={state?.start}
    >
      <h1 className="app-chrome">Orvane</h1>
      {roots && view.ready && (
        <NoteRoots
          view={view}
          desktop={state?.platform === "desktop"}
          onSelect={(rootId) => roots.select(rootId)}
          onAddFolder={() => void roots.addFolderByDialog()}
          onOpenFile={(docId, path) => {
            const root = view.roots.find((r) => r.id === view.selectedId);
            if (!root) return;
            if (fileKind(path) === "pdf") {
              void pdfOpening?.openPdf(root, path);
            } else if (surfaceFor(path, { nativeShell: true, sourceView: false }) === "markdown" && isTextFile(path)) {
              // Files that are not text open outside the app once the layout's tabs exist.
              void openFolderNote(slot, root, path, docId).catch((error: unknown) => console.warn("[open]", error));
            }
          }}
        />
      )}
      {status ? <p role="status">{status}</p> : null}
      {pdf ? <OpenedPdfView pdf={pdf} onClose={() => setPdf(null)} /> : <NoteSurfaceHost slot={slot} />}
      {exports && !hidden && <ExportSurface surface={exports} desktop={state?.platform === "desktop"} />}
    </main>
  );
}
