"use client";

// The window's sidebar: the views, the folder roots and the selected root's notes, and the
// scrim that closes it in overlay mode.

import { useRef } from "react";
import { Sidebar } from "@/components/layout/Sidebar";
import type { SyncStatus } from "@/src/layout/sync-status";
import type { NotesView } from "@/src/notes";
import type { RootsView } from "@/src/roots";
import type { OrvaneWindow, WindowView } from "@/src/window";
import { NoteList } from "../notes/NoteList";
import { FolderRoots } from "../roots/FolderRoots";

export function ShellSidebar({
  win,
  path,
  at,
  roots,
  notes,
  sync,
}: {
  win: OrvaneWindow | null;
  path: string;
  at: WindowView;
  roots: RootsView;
  notes: NotesView;
  sync: SyncStatus;
}) {
  const newTabClick = useRef(false);
  const { narrow, sidebarOpen } = at;
  return (
    <>
      <Sidebar
        path={path}
        width={at.width}
        open={sidebarOpen}
        sync={sync}
        onSyncRetry={() => void win?.sync.retry()}
        pendingProposals={0}
        newNoteDisabled={!win}
        onNewNote={() => win?.frame.actions.newNote()}
        onWidth={(next) => win?.setWidth(next)}
        onWidthCommit={(next) => win?.commitWidth(next)}
        holdsFocus={narrow}
      >
        {/* Folder roots slot: the folder list and the selected root's notes. */}
        <div className="roots-slot" data-slot="folder-roots">
          {win && roots.ready && (
            <FolderRoots
              view={roots}
              desktop={at.platform === "desktop"}
              actions={{
                select: (rootId) => win.roots.select(rootId),
                addFolder: () => void win.roots.addFolderByDialog(),
                toggleSync: (rootId) => void win.roots.toggleSync(rootId),
                reveal: (rootId) => void win.roots.reveal(rootId),
                disconnect: (rootId) => void win.roots.disconnect(rootId),
                setSheetSync: (on) => win.roots.setSheetSync(on),
                closeSheet: () => win.roots.closeSheet(),
                connectSheet: () => void win.roots.connectSheet(),
              }}
            />
          )}
        </div>
        {win && (
          <div
            className="tree-notes"
            onClickCapture={(event) => {
              // Ctrl-click (Cmd on macOS) opens the note in a tab of its own.
              newTabClick.current = event.ctrlKey || event.metaKey;
            }}
          >
            <NoteList
              notes={notes.notes}
              loaded={notes.loaded}
              failed={roots.registryError !== null}
              onReload={() => win.frame.actions.reloadNotes()}
              openId={notes.open?.id ?? null}
              onOpen={(id) => void win.tabs.open(id, { newTab: newTabClick.current })}
            />
          </div>
        )}
      </Sidebar>
      {narrow && sidebarOpen && (
        <button
          type="button"
          className="sidebar-scrim"
          aria-label="Close sidebar"
          onClick={() => win?.setSidebar(false)}
        />
      )}
    </>
  );
}
