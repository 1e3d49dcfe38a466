"use client";

// The window's note tabs and its editor: the open note's pane, kept mounted (hidden) while
// another view shows, with the PDF's viewer when the open note is the PDF being shown.

import { TabBar } from "@/components/layout/TabBar";
import { placeholderFor } from "@/src/editor/surface-prefs";
import type { NotesView } from "@/src/notes";
import type { RootsView } from "@/src/roots";
import { showsTabBar, type TabsState } from "@/src/tabs/tabs";
import type { NoteHeading, OrvaneWindow, WindowView } from "@/src/window";
import { useNoteSyncBars } from "./use-window";
import { NotePane } from "../notes/NotePane";
import { NoteSyncBars } from "../notes/NoteSyncBars";

export function ShellEditor({
  win,
  at,
  shown,
  roots,
  notes,
  tabs,
  heading,
  onNewNote,
  onToggleSidebar,
}: {
  win: OrvaneWindow | null;
  at: WindowView;
  /** The route is the editor's: the tabs show and the pane is awake. */
  shown: boolean;
  roots: RootsView;
  notes: NotesView;
  tabs: TabsState;
  heading: NoteHeading;
  onNewNote: () => void;
  onToggleSidebar: () => void;
}) {
  const { platform, pdf } = at;
  const syncBars = useNoteSyncBars(win);
  const open = notes.open;
  const { openRoot } = heading;
  return (
    <>
      {win && shown && showsTabBar(tabs, openRoot !== null && !openRoot.sync) && (
        <TabBar
          tabs={tabs}
          titleOf={heading.titleOf}
          canTearOff={(id) => platform === "desktop" && win.notes.store().rootFor(id) != null}
          onOpen={(id) => void win.tabs.open(id)}
          onClose={(id) => void win.tabs.close(id)}
          onMove={(id, target, side) => win.tabs.move(id, target, side)}
          onTearOff={(id) => void win.tearOff(id)}
          onRename={(id, title) => void win.notes.session.renameNote(id, title)}
          onNewNote={onNewNote}
          onToggleSidebar={onToggleSidebar}
        />
      )}
      <div className="editor-area" hidden={!shown} data-dormant={shown ? undefined : "true"}>
        {win && (
          <NotePane
            notes={win.notes}
            phone={platform === "mobile"}
            view={
              at.pdfStatus !== null && open?.kind === "pdf"
                ? { ...notes, status: at.pdfStatus }
                : notes
            }
            pdf={pdf && open?.id === pdf.id ? pdf.pdf : null}
            onClosePdf={() => void win.pdf.close()}
            syncBars={
              <NoteSyncBars view={syncBars} onRun={(action) => void win.syncBars.run(action)} />
            }
            placeholder={placeholderFor({
              platform: platform ?? "web",
              hasFolderRoot: roots.roots.length > 0,
              signedIn: false,
            })}
          />
        )}
      </div>
    </>
  );
}
