"use client";

import { useContext, useEffect, useState, type ReactNode } from "react";
import { usePathname, useRouter } from "next/navigation";
import { AppFrameContext } from "@/components/layout/app-context";
import { BottomBar } from "@/components/layout/BottomBar";
import { TabBar } from "@/components/layout/TabBar";
import { TopBar } from "@/components/layout/TopBar";
import { UpdateDialog } from "@/components/layout/UpdateDialog";
import { ViewBoundary } from "@/components/layout/ViewBoundary";
import { placeholderFor } from "@/src/editor/surface-prefs";
import { globalPageScope } from "@/src/native";
import { isPhoneUserAgent } from "@/src/native";
import { parseFolderDocId } from "@/src/base/doc-id";
import { showsTabBar } from "@/src/tabs/tabs";
import {
  browserPage,
  createWindow,
  isEditorRoute,
  startRedirect,
  viewOfPath,
  type OrvaneWindow,
} from "@/src/window";
import { ExportSurface } from "../export/ExportSurface";
import { NotePane } from "../notes/NotePane";
import { ShellSidebar } from "./ShellSidebar";
import { applyTheme, cycleTheme, followSystemTheme } from "./theme";
import { useFollowAccount, useWindowViews } from "./use-window";

const kTheme = {
  apply: () => applyTheme(),
  cycle: () => void cycleTheme(),
  followSystem: followSystemTheme,
};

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
  const [win, setWin] = useState<OrvaneWindow | null>(null);
  // No provider is above the shell: this is the context's own default, until the window is made.
  const noFrame = useContext(AppFrameContext);
  const { at, roots: view, notes: notesView, tabs: tabsState } = useWindowViews(win);
  useFollowAccount(win);

  useEffect(() => {
    const made = createWindow({
      page: browserPage(kTheme),
      hidden,
      path: pathname,
      navigate: (href) => router.push(href),
    });
    // The window reads the page (its bridge, storage, media), so it is made once the page is
    // there, after the first render; the layout then shows it.
    setWin(made);
    void made.start();
    return () => made.dispose();
    // The window is made once; the router is stable.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => win?.setPath(pathname), [win, pathname]);
  // A phone has no standalone page: `/` replaces itself with `/app`.
  useEffect(() => {
    const to = startRedirect(window.location.pathname, isPhoneUserAgent(globalPageScope()));
    if (to) router.replace(to);
  }, [router]);

  const { platform, narrow, sidebarOpen, pdf } = at;
  const desktop = platform === "desktop";
  const shell = {
    "data-platform": platform ?? undefined,
    "data-window": at.label ?? undefined,
    "data-start": at.start ?? undefined,
  };
  if (hidden) return <main className="app-shell" hidden {...shell} />;

  const open = notesView.open;
  const editorRoute = isEditorRoute(pathname);
  const notes = win?.notes;
  const openRoot = open && notes ? notes.store().rootFor(open.id) : null;
  const titleOf = (id: string) =>
    notesView.notes.find((note) => note.id === id)?.title ??
    parseFolderDocId(id)?.path.split("/").pop() ??
    id;
  const folders =
    open && openRoot
      ? [openRoot.name, ...(parseFolderDocId(open.id)?.path.split("/").slice(0, -1) ?? [])]
      : [];
  const crumbs = [...folders, open?.title || "Untitled"];
  const newNote = () => win?.frame.actions.newNote();
  const toggleSidebar = () => win?.setSidebar(!sidebarOpen);

  const content = (
    <main
      className={narrow ? "app-shell app-narrow" : "app-shell"}
      {...shell}
      data-view={viewOfPath(pathname)}
    >
      <ShellSidebar win={win} path={pathname} at={at} roots={view} notes={notesView} />
      <div className="main-column">
        <TopBar
          editorRoute={editorRoute}
          path={pathname}
          crumbs={crumbs}
          phone={platform === "mobile"}
          searchOpen={at.searchOpen}
          onSearchOpen={(next) => win?.setSearchOpen(next)}
          onToggleSidebar={toggleSidebar}
          onOpenNote={(id) => void win?.tabs.open(id)}
          onAllResults={(query) => router.push(`/app/search?q=${encodeURIComponent(query)}`)}
        />
        {win && editorRoute && showsTabBar(tabsState, openRoot !== null && !openRoot.sync) && (
          <TabBar
            tabs={tabsState}
            titleOf={titleOf}
            canTearOff={(id) => desktop && win.notes.store().rootFor(id) != null}
            onOpen={(id) => void win.tabs.open(id)}
            onClose={(id) => void win.tabs.close(id)}
            onMove={(id, target, side) => win.tabs.move(id, target, side)}
            onTearOff={(id) => void win.tearOff(id)}
            onRename={(id, title) => void win.notes.session.renameNote(id, title)}
            onNewNote={newNote}
            onToggleSidebar={toggleSidebar}
          />
        )}
        <div
          className="editor-area"
          hidden={!editorRoute}
          data-dormant={editorRoute ? undefined : "true"}
        >
          {win && (
            <NotePane
              notes={win.notes}
              phone={platform === "mobile"}
              view={
                at.pdfStatus !== null && open?.kind === "pdf"
                  ? { ...notesView, status: at.pdfStatus }
                  : notesView
              }
              pdf={pdf && open?.id === pdf.id ? pdf.pdf : null}
              onClosePdf={() => void win.pdf.close()}
              placeholder={placeholderFor({
                platform: platform ?? "web",
                hasFolderRoot: view.roots.length > 0,
                signedIn: false,
              })}
            />
          )}
        </div>
        {!editorRoute && (
          <div className="view-area">
            <ViewBoundary resetKey={pathname}>{children}</ViewBoundary>
          </div>
        )}
        {win && <ExportSurface surface={win.exports} desktop={desktop} />}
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
