"use client";

import { useContext, type ReactNode } from "react";
import { usePathname, useRouter } from "next/navigation";
import { AppFrameContext } from "@/components/layout/app-context";
import { BottomBar } from "@/components/layout/BottomBar";
import { TopBar } from "@/components/layout/TopBar";
import { UpdateDialog } from "@/components/layout/UpdateDialog";
import { ViewBoundary } from "@/components/layout/ViewBoundary";
import { isEditorRoute, noteHeading, viewOfPath } from "@/src/window";
import { ExportSurface } from "../export/ExportSurface";
import { ShellEditor } from "./ShellEditor";
import { ShellSidebar } from "./ShellSidebar";
import { SettingsView } from "../settings/SettingsView";
import { useCloudState, useFollowAccount, useShellWindow, useWindowViews } from "./use-window";

/**
 * The application shell of a window: makes the window (`createWindow`: its parts, the native
 * session, the keys, the restored tabs) once, and lays it out: the sidebar (views, the folder
 * roots and their notes), the top bar, the note tabs, the editor (kept mounted while another
 * view shows) or the route's view, the status line and the export paths. In the capture window
 * the shell runs hidden: no layout, no keys, no menu.
 */
export function AppShell({
  hidden = false,
  children = null,
}: {
  hidden?: boolean;
  children?: ReactNode;
}) {
  const pathname = usePathname() ?? "/";
  const router = useRouter();
  const win = useShellWindow(hidden, pathname);
  // No provider is above the shell: this is the context's own default, until the window is made.
  const noFrame = useContext(AppFrameContext);
  const { at, roots: view, notes: notesView, tabs: tabsState, sync } = useWindowViews(win);
  useFollowAccount(win);
  const cloud = useCloudState(win);

  const { platform, narrow, sidebarOpen } = at;
  const shell = {
    "data-platform": platform ?? undefined,
    "data-window": at.label ?? undefined,
    "data-start": at.start ?? undefined,
  };
  if (hidden) return <main className="app-shell" hidden {...shell} />;

  const editorRoute = isEditorRoute(pathname);
  const heading = noteHeading(notesView, win ? (id) => win.notes.store().rootFor(id) : null);
  const newNote = () => win?.frame.actions.newNote();
  const toggleSidebar = () => win?.setSidebar(!sidebarOpen);

  const content = (
    <main
      className={narrow ? "app-shell app-narrow" : "app-shell"}
      {...shell}
      data-view={viewOfPath(pathname)}
    >
      <ShellSidebar win={win} path={pathname} at={at} roots={view} notes={notesView} sync={sync} />
      <div className="main-column">
        <TopBar
          editorRoute={editorRoute}
          path={pathname}
          crumbs={heading.crumbs}
          phone={platform === "mobile"}
          searchOpen={at.searchOpen}
          onSearchOpen={(next) => win?.setSearchOpen(next)}
          onToggleSidebar={toggleSidebar}
          onOpenNote={(id) => void win?.tabs.open(id)}
          onAllResults={(query) => router.push(`/app/search?q=${encodeURIComponent(query)}`)}
        />
        <ShellEditor
          win={win}
          at={at}
          shown={editorRoute}
          roots={view}
          notes={notesView}
          tabs={tabsState}
          heading={heading}
          onNewNote={newNote}
          onToggleSidebar={toggleSidebar}
        />
        {!editorRoute && (
          <div className="view-area">
            <ViewBoundary resetKey={pathname}>
              {/* The section comes from the window's path: an unknown name is served another page. */}
              {viewOfPath(pathname) === "settings" ? (
                <SettingsView path={pathname} cloud={cloud} />
              ) : (
                children
              )}
            </ViewBoundary>
          </div>
        )}
        {win && <ExportSurface surface={win.exports} desktop={platform === "desktop"} />}
        {(narrow || platform === "mobile") && (
          <BottomBar path={pathname} newNoteDisabled={!win} onNewNote={newNote} />
        )}
      </div>
      <UpdateDialog
        state={at.update}
        onClose={() => win?.update.close()}
        onInstall={() => win?.update.install()}
        onRestart={() => win?.update.restart()}
        onDownload={() => win?.update.download()}
      />
    </main>
  );

  // Always the same tree: a provider that appears once the window is made would mount the whole
  // layout (the editor included) a second time.
  return (
    <AppFrameContext.Provider value={win?.frame ?? noFrame}>{content}</AppFrameContext.Provider>
  );
}
