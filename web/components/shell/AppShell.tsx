"use client";

import { useEffect, useState, useSyncExternalStore } from "react";
import { OpenedPdfView } from "@/components/pdf/OpenedPdfView";
import { exposeDocModel } from "@/src/docmodel/page-hook";
import { detectPlatform, mountShellSession, pickVaultDialog, vaultList, windowLabel, type Platform, type StartOutcome } from "@/src/native";
import { flushInkSaves, openPdfForViewer, type OpenedPdf } from "@/src/pdf";
import { createPdfOpening } from "@/src/pdf/pdf-opening";
import { folderRoots } from "@/src/roots";
import { NoteRoots } from "../roots/NoteRoots";
import { createRootsController, type RootsController, type RootsView } from "@/src/roots/window-roots";
import { createExportSurface, type ExportSurface as ExportSurfaceState } from "../export/export-surface";
import { ExportSurface } from "../export/ExportSurface";
import { windowHost } from "./window-host";

interface ShellState {
  platform: Platform;
  label: string | null;
  start: StartOutcome | "starting";
}

const kNoRoots: RootsView = { ready: false, roots: [], selectedId: null, files: null, error: null };
const noController = { subscribe: () => () => {}, view: () => kNoRoots };

/**
 * The application shell of a window: runs the window's native session (event subscriptions and
 * the opened-file hand-off), migrates the former folder once at start, shows the folder roots
 * and an opened PDF.
 */
export function AppShell({ hidden = false }: { hidden?: boolean }) {
  const [state, setState] = useState<ShellState | null>(null);
  const [roots, setRoots] = useState<RootsController | null>(null);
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
    const exportSurface = createExportSurface(() => platform === "desktop");
    setExports(exportSurface);
    let live = true;
    let dispose = () => {};
    // The registry is in place before a handed-over file looks for its root.
    void controller.start().then(() => {
      if (!live) return;
      const session = mountShellSession(
        windowHost(
          controller,
          {
            openPdf: (root, relativePath) => opening.openPdf(root, relativePath),
            runMenuCommand: (id) => void opening.runMenuCommand(id),
          },
          exportSurface,
        ),
      );
      dispose = () => session.dispose();
      void session.start.then((start) => {
        if (live) setState({ platform, label, start });
      });
    });
    return () => {
      live = false;
      dispose();
    };
  }, []);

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
        />
      )}
      {status ? <p role="status">{status}</p> : null}
      {pdf ? <OpenedPdfView pdf={pdf} onClose={() => setPdf(null)} /> : null}
      {exports && !hidden && <ExportSurface surface={exports} desktop={state?.platform === "desktop"} />}
    </main>
  );
}
