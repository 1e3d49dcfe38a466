"use client";

import { useEffect, useState, useSyncExternalStore } from "react";
import { exposeDocModel } from "@/src/docmodel/page-hook";
import { systemClock } from "@/src/native/clock";
import {
  detectPlatform,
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
import type { NotesView } from "@/src/notes/window/note-session";
import { folderRoots } from "@/src/roots";
import { NoteList } from "../notes/NoteList";
import { NotePane } from "../notes/NotePane";
import { createNotesController, type NotesController } from "@/src/notes/window/notes-controller";
import { NoteRoots } from "../roots/NoteRoots";
import { createRootsController, type RootsController, type RootsView } from "@/src/roots/window-roots";
import { windowHost } from "./window-host";

interface ShellState {
  platform: Platform;
  label: string;
  start: StartOutcome | "starting";
}

const kNoRoots: RootsView = { ready: false, roots: [], selectedId: null, error: null };
const kNoNotes: NotesView = { notes: [], loaded: false, open: null, conflict: false, status: null };
const noSource = <T,>(value: T) => ({ subscribe: () => () => {}, view: () => value });

/**
 * The application shell of a window: runs the window's native session (event subscriptions and
 * the opened-file hand-off), migrates the former folder once at start, and shows the folder
 * roots, the note list and the open note.
 */
export function AppShell({ hidden = false }: { hidden?: boolean }) {
  const [state, setState] = useState<ShellState | null>(null);
  const [roots, setRoots] = useState<RootsController | null>(null);
  const [notes, setNotes] = useState<NotesController | null>(null);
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
    const controller = createRootsController({ roots: folderRoots, pickVaultDialog, desktop: platform === "desktop" });
    setRoots(controller);
    const noteController = createNotesController({
      roots: controller,
      storeDeps: pageStoreDeps,
      vault: { vaultOpen, vaultMove, vaultRead, vaultWrite, vaultDelete, watchVault },
      times: creationTimes,
      account: pageLocalStore,
      platform,
      clock: systemClock,
      target: window,
      mark: (name) => void performance.mark(name),
    });
    setNotes(noteController);
    let live = true;
    let dispose = () => {};
    // The registry is in place before a handed-over file looks for its root.
    void controller.start().then(() => {
      if (!live) return;
      noteController.start();
      const session = mountShellSession(windowHost(controller, noteController));
      dispose = () => session.dispose();
      void session.start.then((start) => {
        if (live) setState({ platform, label, start });
      });
    });
    return () => {
      live = false;
      dispose();
      noteController.dispose();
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
      <aside className="sidebar">
        <h1>Orvane</h1>
        {roots && view.ready && (
          <NoteRoots
            view={view}
            desktop={state?.platform === "desktop"}
            onSelect={(rootId) => roots.select(rootId)}
            onAddFolder={() => void roots.addFolderByDialog()}
          />
        )}
        {notes && <NoteList notes={notesView.notes} loaded={notesView.loaded} openId={notesView.open?.id ?? null} onOpen={(id) => void notes.session.open(id)} />}
      </aside>
      {notes && <NotePane notes={notes} view={notesView} phone={state?.platform === "mobile"} />}
    </main>
  );
}
