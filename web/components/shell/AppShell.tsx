"use client";

import { useEffect, useState, useSyncExternalStore } from "react";
import { detectPlatform, mountShellSession, pickVaultDialog, vaultList, windowLabel, type Platform, type StartOutcome } from "@/src/native";
import { folderRoots } from "@/src/roots";
import { NoteRoots } from "../roots/NoteRoots";
import { createRootsController, type RootsController, type RootsView } from "../roots/roots-controller";
import { createExportSurface, type ExportSurface as ExportSurfaceState } from "../export/export-surface";
import { ExportSurface } from "../export/ExportSurface";
import { windowHost } from "./window-host";

interface ShellState {
  platform: Platform;
  label: string;
  start: StartOutcome | "starting";
}

const kNoRoots: RootsView = { ready: false, roots: [], selectedId: null, files: null, error: null };
const noController = { subscribe: () => () => {}, view: () => kNoRoots };

/**
 * The application shell of a window: runs the window's native session (event subscriptions and
 * the opened-file hand-off), migrates the former folder once at start, and shows the folder
 * roots.
 */
export function AppShell({ hidden = false }: { hidden?: boolean }) {
  const [state, setState] = useState<ShellState | null>(null);
  const [roots, setRoots] = useState<RootsController | null>(null);
  const [exports, setExports] = useState<ExportSurfaceState | null>(null);
  const source = roots ?? noController;
  const view = useSyncExternalStore(source.subscribe, source.view, () => kNoRoots);

  useEffect(() => {
    const platform = detectPlatform();
    const label = windowLabel();
    setState({ platform, label, start: "starting" });
    const controller = createRootsController({ roots: folderRoots, vaultList, pickVaultDialog, desktop: platform === "desktop" });
    setRoots(controller);
    const exportSurface = createExportSurface(() => platform === "desktop");
    setExports(exportSurface);
    let live = true;
    let dispose = () => {};
    // The registry is in place before a handed-over file looks for its root.
    void controller.start().then(() => {
      if (!live) return;
      const session = mountShellSession(windowHost(controller, exportSurface));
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
      <h1>Orvane</h1>
      {roots && view.ready && (
        <NoteRoots
          view={view}
          desktop={state?.platform === "desktop"}
          onSelect={(rootId) => roots.select(rootId)}
          onAddFolder={() => void roots.addFolderByDialog()}
        />
      )}
      {exports && !hidden && <ExportSurface surface={exports} desktop={state?.platform === "desktop"} />}
    </main>
  );
}
