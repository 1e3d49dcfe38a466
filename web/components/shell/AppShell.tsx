"use client";

import { useEffect, useState, useSyncExternalStore } from "react";
import { detectPlatform, invokePlugin, listenNative, mountShellSession, pickVaultDialog, vaultList, windowLabel, type Platform, type StartOutcome } from "@/src/native";
import { guardWindowClose } from "@/src/editor/close-guard";
import { surfaceFor } from "@/src/editor/surface-prefs";
import { isTextFile } from "@/src/notes/file-kinds";
import { folderRoots } from "@/src/roots";
import { NoteSurfaceHost } from "../editor/NoteSurfaceHost";
import { createOpenedNoteSlot, type OpenedNoteSlot } from "../editor/opened-note";
import { NoteRoots } from "../roots/NoteRoots";
import { createRootsController, type RootsController, type RootsView } from "../roots/roots-controller";
import { openFolderNote, windowHost } from "./window-host";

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
 * roots and the note the window opened.
 */
export function AppShell({ hidden = false }: { hidden?: boolean }) {
  const [state, setState] = useState<ShellState | null>(null);
  const [roots, setRoots] = useState<RootsController | null>(null);
  const [slot] = useState<OpenedNoteSlot>(createOpenedNoteSlot);
  const source = roots ?? noController;
  const view = useSyncExternalStore(source.subscribe, source.view, () => kNoRoots);

  useEffect(() => {
    const platform = detectPlatform();
    const label = windowLabel();
    setState({ platform, label, start: "starting" });
    const controller = createRootsController({ roots: folderRoots, vaultList, pickVaultDialog, desktop: platform === "desktop" });
    setRoots(controller);
    let live = true;
    let dispose = () => {};
    let releaseClose: (() => Promise<void>) | null = null;
    // Closing a main window waits for the open note's save; the capture window closes itself.
    if (platform === "desktop" && /^main(-\d+)?$/.test(label)) {
      void guardWindowClose({ invokePlugin, listen: listenNative, leave: () => (slot.surface.current ? slot.surface.current.confirmLeave() : Promise.resolve(true)) }).then(
        (release) => (live ? (releaseClose = release) : void release()),
        (error: unknown) => console.warn("[close] the close request could not be held for the note", error),
      );
    }
    // The registry is in place before a handed-over file looks for its root.
    void controller.start().then(() => {
      if (!live) return;
      const session = mountShellSession(windowHost(controller, slot));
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
      <h1>Orvane</h1>
      {roots && view.ready && (
        <NoteRoots
          view={view}
          desktop={state?.platform === "desktop"}
          onSelect={(rootId) => roots.select(rootId)}
          onAddFolder={() => void roots.addFolderByDialog()}
          onOpenFile={(docId, path) => {
            const root = view.roots.find((r) => r.id === view.selectedId);
            // PDFs wait for their viewer; files that are not text open outside the app.
            if (root && surfaceFor(path, { nativeShell: true, sourceView: false }) === "markdown" && isTextFile(path)) {
              void openFolderNote(slot, root, path, docId).catch((error: unknown) => console.warn("[open]", error));
            }
          }}
        />
      )}
      <NoteSurfaceHost slot={slot} />
    </main>
  );
}
