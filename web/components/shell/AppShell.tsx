"use client";

import {
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import { usePathname, useRouter } from "next/navigation";
import { AppFrameContext, type AppFrameValue } from "@/components/layout/app-context";
import { BottomBar } from "@/components/layout/BottomBar";
import { Sidebar } from "@/components/layout/Sidebar";
import { TabBar } from "@/components/layout/TabBar";
import { TopBar } from "@/components/layout/TopBar";
import { UpdateDialog } from "@/components/layout/UpdateDialog";
import { ViewBoundary } from "@/components/layout/ViewBoundary";
import { actionForKey, chordOf } from "@/src/layout/actions";
import { createAppState } from "@/src/layout/app-state";
import {
  isCaptureRoute,
  isEditorRoute,
  noteLink,
  routedId,
  startRedirect,
  viewOfPath,
} from "@/src/layout/routes";
import {
  globalPageScope,
  isPhoneUserAgent,
  isMainWindowLabel,
  systemClock,
  createClipboardWriter,
  detectPlatform,
  confirmPrompt,
  invokeNative,
  invokePlugin,
  listenNative,
  messagePrompt,
  mountShellSession,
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
import {
  kSidebarKey,
  kSidebarQuietMs,
  kSidebarWidthKey,
  parseSidebarWidth,
} from "@/src/layout/prefs";
import { notePreview } from "@/src/base/text-cuts";
import {
  checkForUpdate,
  installUpdate,
  kSilentCheckDelayMs,
  kUpdateTexts,
  relaunchApp,
  type UpdateDialogState,
} from "@/src/layout/update-check";
import { keepsTabs, restoreTabs, serializeTabs, tabsKey } from "@/src/tabs/restore";
import { createTabController, type TabController } from "@/src/tabs/tab-controller";
import { showsTabBar } from "@/src/tabs/tabs";
import { kAppLinks, openExternal } from "@/src/layout/app-links";
import { applyTheme, cycleTheme, followSystemTheme } from "./theme";
import { createWindowActions } from "@/src/layout/window-actions";
import { exposeDocModel } from "@/src/docmodel/page-hook";
import { guardWindowClose } from "@/src/editor/close-guard";
import { creationTimes, pageLocalStore, pageStoreDeps } from "@/src/notes";
import { exportNoteStore } from "@/src/export/notes-from-stores";
import type { NotesView } from "@/src/notes/window/note-session";
import { createNotesController, type NotesController } from "@/src/notes/window/notes-controller";
import { kFolderRenameEvent, type FolderRenameDetail } from "@/src/notes/window/ports";
import {
  flushInkSaves,
  openPdfForViewer,
  type OpenedPdf,
  createPdfOpening,
  type PdfOpening,
} from "@/src/pdf";
import { folderRoots, kNoRootsView, type RootsController, type RootsView } from "@/src/roots";
import { parseFolderDocId } from "@/src/base/doc-id";
import { placeholderFor } from "@/src/editor/surface-prefs";
import { registerShellCapture } from "../capture/shell-capture";
import {
  createExportSurface,
  type ExportSurface as ExportSurfaceState,
} from "../export/export-surface";
import { ExportSurface } from "../export/ExportSurface";
import { openedNoteSource } from "../export/opened-note-source";
import { NoteList } from "../notes/NoteList";
import { NotePane } from "../notes/NotePane";
import { createSurfaceEditor, type SurfaceEditor } from "@/src/notes/window/surface-editor";
import { FolderRoots } from "../roots/FolderRoots";
import { createPageRoots } from "../roots/page-roots";
import { delegateMenuCommand, openInWindow, windowHost, type WindowParts } from "./window-host";
import { userErrorMessage } from "@/src/base/user-error";
import type { StatusLineStore } from "@/src/ui/status-line";
import { readStored, writeStored } from "@/src/base/storage";
import { isMac } from "@/src/base/platform";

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

const kNarrowQuery = "(max-width: 899px)";
/** Performance marks around handing the note list to the views (read by the layout benchmark). */
const kNotesSummariesMark = "orvane:layout-summaries";
const kNotesListedMark = "orvane:layout-notes-state";
const pageStorage = () => {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
};
const inTextField = (target: EventTarget | null) =>
  target instanceof HTMLElement &&
  target.closest(
    "input, textarea, select, [contenteditable=''], [contenteditable='true'], .cm-editor",
  ) !== null;

/**
 * The application shell of a window: runs the window's native session (event subscriptions and
 * the opened-file hand-off), migrates the former folder once at start, and lays out the window:
 * the sidebar (views, the folder roots and their notes), the top bar, the note tabs, the editor
 * (kept mounted while another view shows) or the route's view, the status line and the export
 * paths. Menu ids and the page's keys go through the one action table. In the capture window the
 * shell runs hidden: no layout, no keys, no menu.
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
  const [state, setState] = useState<ShellState | null>(null);
  const [roots, setRoots] = useState<RootsController | null>(null);
  const [notes, setNotes] = useState<NotesController<SurfaceEditor> | null>(null);
  const [tabs, setTabs] = useState<TabController | null>(null);
  const [pdfOpening, setPdfOpening] = useState<PdfOpening | null>(null);
  const [pdf, setPdf] = useState<ShownPdf | null>(null);
  const pdfShown = useRef<ShownPdf | null>(null);
  pdfShown.current = pdf;
  const [pdfStatus, setPdfStatus] = useState<string | null>(null);
  const [exports, setExports] = useState<ExportSurfaceState | null>(null);
  const [sidebarOpen, setSidebarOpen] = useState(true);
  const [narrow, setNarrow] = useState(false);
  const [width, setWidth] = useState(248);
  const [searchOpen, setSearchOpen] = useState(false);
  const [update, setUpdate] = useState<UpdateDialogState>({ phase: "closed" });
  const appState = useMemo(() => createAppState(), []);
  const startedAt = useRef(0);
  const live = useRef({ pathname, narrow, sidebarOpen, searchOpen, update });
  live.current = { pathname, narrow, sidebarOpen, searchOpen, update };
  const rootsSource = roots ?? noSource(kNoRoots);
  const view = useSyncExternalStore(rootsSource.subscribe, rootsSource.view, () => kNoRoots);
  const notesSource = notes
    ? { subscribe: notes.session.subscribe, view: notes.session.view }
    : noSource(kNoNotes);
  const notesView = useSyncExternalStore(notesSource.subscribe, notesSource.view, () => kNoNotes);
  const tabsSource = tabs
    ? { subscribe: tabs.subscribe, view: tabs.state }
    : noSource({ tabs: [] as string[], active: null, closed: [] as string[] });
  const tabsState = useSyncExternalStore(tabsSource.subscribe, tabsSource.view, tabsSource.view);

  const setSidebar = useCallback((open: boolean) => {
    setSidebarOpen(open);
    // Written only in the shell, and not while the page is still being laid out.
    if (detectPlatform() === "desktop" && performance.now() - startedAt.current >= kSidebarQuietMs)
      writeStored(pageStorage(), kSidebarKey, open ? "1" : "0");
  }, []);

  const runCheck = useCallback(async (fromMenu: boolean, status?: (text: string) => void) => {
    const result = await checkForUpdate({ desktop: detectPlatform() === "desktop", invokePlugin });
    if (result.kind === "update")
      setUpdate({
        phase: "available",
        rid: result.rid,
        version: result.version,
        notes: result.notes,
      });
    else if (fromMenu)
      status?.(result.kind === "none" ? kUpdateTexts.latest : kUpdateTexts.checkFailed);
  }, []);

  useEffect(() => {
    startedAt.current = performance.now();
    exposeDocModel(window);
    const platform = detectPlatform();
    const label = windowLabel();
    const desktop = platform === "desktop";
    setState({ platform, label, start: "starting" });
    if (!hidden) {
      const narrowNow = window.matchMedia?.(kNarrowQuery).matches ?? false;
      setNarrow(narrowNow);
      const stored = readStored(pageStorage(), kSidebarKey);
      setSidebarOpen(!narrowNow && !(desktop && stored === "0"));
      setWidth(parseSidebarWidth(readStored(pageStorage(), kSidebarWidthKey)));
      applyTheme();
    }
    if (desktop) {
      // The folders' creation times are read from IndexedDB while the shell starts, not after.
      try {
        for (const root of folderRoots.readRootRegistry())
          if (root.state !== "unavailable") void creationTimes.timesOf(root.path);
      } catch {
        // The roots' own start reports an unreadable registry.
      }
    }
    // The roots manager's watchers hand their batches to the note session, made just below.
    const late: {
      notes: NotesController<SurfaceEditor> | null;
      tabs: TabController | null;
      status: StatusLineStore | null;
    } = { notes: null, tabs: null, status: null };
    // Messages of the roots and the notes go to the window's status line, made with the export paths below.
    const notify = (text: string) => late.status?.show(text);
    const controller = createPageRoots(
      platform,
      () => late.notes,
      () => host.confirmLeave(),
      notify,
      (rootId) => {
        // A disconnected folder's notes leave the window's tabs too.
        const tabsNow = late.tabs?.state();
        for (const id of [...(tabsNow?.tabs ?? []), ...(tabsNow?.closed ?? [])])
          if (parseFolderDocId(id)?.rootId === rootId) late.tabs?.forget(id);
      },
    );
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
      notify,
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
      // The viewer's close closes the PDF's tab. The window stays even when that was its last
      // tab (a close inside the viewer is not a close of the window), and then nothing is open,
      // so choosing the PDF again opens it afresh.
      leave: async () => {
        const id = openingFor;
        if (id === null) return;
        await late.tabs?.close(id, { deleting: true });
        noteController.session.closeIfOpen(id);
      },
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
    const exportSurface = createExportSurface(() => desktop, {
      note: openedNoteSource(noteController),
      store: exportNoteStore(() => noteController.store()),
    });
    setExports(exportSurface);
    const status = exportSurface.status;
    late.status = status;

    // The window state every view reads follows the session.
    let lastNotes: NotesView["notes"] | null = null;
    let lastOpen: string | null = null;
    const followState = () => {
      const v = noteController.session.view();
      // Folders that cannot be read are a failed load, never an empty list.
      const notesLoad =
        controller.view().registryError !== null
          ? "failed"
          : v.loaded || desktop
            ? "ready"
            : "loading";
      const patch: Parameters<typeof appState.update>[0] = {
        currentDocId: v.open?.id ?? null,
        notesLoad,
      };
      const listed = v.notes !== lastNotes;
      if (listed) {
        lastNotes = v.notes;
        performance.mark(kNotesSummariesMark);
        patch.notes = v.notes.map((note) => ({
          id: note.id,
          title: note.title,
          updatedAt: note.updatedAt,
          preview: notePreview(note.markdown ?? "", note.title),
        }));
      }
      appState.update(patch);
      // Marks for the layout benchmark: the list's own render starts here.
      if (listed) performance.mark(kNotesListedMark);
      const openId = v.open?.id ?? null;
      if (openId !== null && openId !== lastOpen)
        window.dispatchEvent(new CustomEvent("orvane:note-opened", { detail: { id: openId } }));
      lastOpen = openId;
    };
    const stopState = noteController.session.subscribe(followState);
    const stopRootsState = controller.subscribe(followState);
    followState();

    const keeps = desktop ? keepsTabs(label) : true;
    const key = tabsKey(desktop);
    let tabsReady = false;
    const closeWindow = () =>
      void invokePlugin("plugin:window|close", {}).catch((error) =>
        console.warn("[window] could not close:", error),
      );
    const tabController = createTabController({
      session: {
        open: (id) => openInWindow(noteController, id),
        openId: () => noteController.session.view().open?.id ?? null,
        subscribe: noteController.session.subscribe,
      },
      confirmLeave: () => noteController.editor.confirmLeave(() => noteController.session.save()),
      closeWindow,
      desktop,
      isKnown: (id) =>
        noteController.store().rootFor(id) !== null ||
        noteController.session.view().notes.some((note) => note.id === id),
      persist: (next) => {
        if (!keeps || !tabsReady) return;
        const text = serializeTabs(next.tabs, next.active);
        if (text !== null) writeStored(pageStorage(), key, text);
      },
    });
    late.tabs = tabController;
    setTabs(tabController);

    const parts: WindowParts = {
      notes: noteController,
      pdf: opening,
      pdfShown: () => pdfShown.current !== null,
      exports: exportSurface,
      tabs: tabController,
      goToNote: (id) => router.push(noteLink(id)),
      status,
    };
    // A note opened from a view other than the editor: the window goes to the note's route, and
    // the editor takes the focus once it shows (it is hidden until the route changes).
    const revealNote = (id: string) => {
      noteController.editor.focus();
      if (isEditorRoute(live.current.pathname)) return;
      focusOnEditorRoute.current = true;
      router.push(noteLink(id));
    };
    const actions = createWindowActions({
      desktop,
      mac: isMac(),
      tabs: tabController,
      notes: noteController,
      roots: controller,
      status,
      confirmLeave: () => noteController.editor.confirmLeave(() => noteController.session.save()),
      confirm: (question, options) => confirmPrompt(question, options),
      message: (text, title) => messagePrompt(text, { title }),
      invokeSetDefaultMd: () => invokeNative("set_default_md_handler"),
      closeWindow,
      navigate: (href) => router.push(href),
      openSearch: () => window.dispatchEvent(new Event("orvane:search")),
      toggleTheme: () => void cycleTheme(),
      toggleSidebar: () => setSidebar(!live.current.sidebarOpen),
      checkUpdates: () => void runCheck(true, (text) => status.show(text)),
      copyText: createClipboardWriter({
        desktop,
        invoke: invokeNative,
        pageWrite: (text) => navigator.clipboard.writeText(text),
      }),
      shellOpen: (url) => invokePlugin("plugin:shell|open", { path: url }),
      openWindow: (url) => window.open(url, "_blank", "noopener"),
      history: (direction) =>
        direction === "back" ? window.history.back() : window.history.forward(),
      delegate: (id) => delegateMenuCommand(parts, id),
      reveal: revealNote,
    });
    parts.actions = () => actions;
    frame.current = {
      state: appState,
      actions: {
        openNote: (id, options) => void tabController.open(id, options),
        showNote: (id, options) =>
          void tabController.open(id, options).then((opened) => {
            if (opened) revealNote(id);
          }),
        newNote: () => actions.newNote(),
        // The registry is read again first: a failed load may have been the folders'.
        reloadNotes: () => void controller.reload().then(() => noteController.session.refresh()),
      },
    };
    setFrameValue(frame.current);
    const host = windowHost(controller, parts);
    let alive = true;
    let dispose = () => {};
    let releaseClose: (() => Promise<void>) | null = null;
    const stops: (() => void)[] = [];
    // Closing a main window waits for the open note's save and the PDF's ink; the capture window
    // closes itself.
    if (desktop && isMainWindowLabel(label)) {
      const leave = async () => {
        await flushInkSaves();
        return host.confirmLeave();
      };
      void guardWindowClose({ invokePlugin, listen: listenNative, leave }).then(
        (release) => (alive ? (releaseClose = release) : void release()),
        (error: unknown) =>
          console.warn("[close] the close request could not be held for the note", error),
      );
    }

    if (!hidden) {
      const shell = desktop;
      const acts = () =>
        !isCaptureRoute(live.current.pathname) && (!shell || isMainWindowLabel(label));
      const onKey = (early: boolean) => (event: KeyboardEvent) => {
        if (event.isComposing || !acts()) return;
        if (!early && event.defaultPrevented) return;
        if (!early && event.key === "Escape") {
          // One layer per press: the search popover, then the sidebar in overlay mode.
          if (live.current.searchOpen) setSearchOpen(false);
          else if (live.current.narrow && live.current.sidebarOpen) setSidebar(false);
          else return;
          noteController.editor.focus();
          return;
        }
        const match = actionForKey(chordOf(event, isMac()), { nativeShell: shell, early });
        if (!match) return;
        if (match.binding.outsideText && inTextField(event.target)) return;
        if (match.binding.noSelection && (window.getSelection()?.toString() ?? "") !== "") return;
        event.preventDefault();
        if (early) event.stopPropagation();
        match.row.perform(actions, match.id);
      };
      const early = onKey(true);
      const late = onKey(false);
      window.addEventListener("keydown", early, true);
      window.addEventListener("keydown", late);
      const onSearch = () => setSearchOpen(true);
      window.addEventListener("orvane:search", onSearch);
      const onNoteOpened = () => {
        if (live.current.narrow) setSidebarOpen(false);
      };
      window.addEventListener("orvane:note-opened", onNoteOpened);
      const onRemap = (event: Event) => {
        const detail = (event as CustomEvent<{ fromRootId?: string; toRootId?: string }>).detail;
        if (detail?.fromRootId && detail.toRootId)
          tabController.remapRoot(detail.fromRootId, detail.toRootId);
      };
      window.addEventListener("orvane:folder-root-remap", onRemap);
      // The event carries the note's old and new ids; every tab holding the old one follows,
      // active or not, and the stored list with them.
      const onRename = (event: Event) => {
        const detail = (event as CustomEvent<Partial<FolderRenameDetail>>).detail;
        if (detail?.from && detail.to) tabController.rename(detail.from, detail.to);
      };
      window.addEventListener(kFolderRenameEvent, onRename);
      const media = window.matchMedia?.(kNarrowQuery);
      const onMedia = () => {
        setNarrow(media!.matches);
        if (media!.matches) setSidebarOpen(false);
      };
      media?.addEventListener("change", onMedia);
      const stopTheme = followSystemTheme();
      stops.push(() => {
        window.removeEventListener("keydown", early, true);
        window.removeEventListener("keydown", late);
        window.removeEventListener("orvane:search", onSearch);
        window.removeEventListener("orvane:note-opened", onNoteOpened);
        window.removeEventListener("orvane:folder-root-remap", onRemap);
        window.removeEventListener(kFolderRenameEvent, onRename);
        media?.removeEventListener("change", onMedia);
        stopTheme();
      });
      // The silent update check runs only in main (or where the label cannot be read).
      if (desktop && (label === "main" || label === "")) {
        const timer = window.setTimeout(() => void runCheck(false), kSilentCheckDelayMs);
        stops.push(() => window.clearTimeout(timer));
      }
    }

    // The registry is in place before a handed-over file looks for its root.
    void controller.start().then(() => {
      if (!alive) return;
      noteController.start();
      const restore = async () => {
        const rootsNow = controller.view().roots;
        const withRoots = desktop && rootsNow.length > 0;
        // Outside folder roots the saved tabs are kept only for notes that exist: list them first.
        if (!withRoots) await noteController.session.refresh();
        if (!alive) return;
        const addressed = routedId("note", window.location.href);
        const restored = restoreTabs({
          withRoots,
          stored: readStored(pageStorage(), key),
          addressed,
          roots: rootsNow,
          exists: (id) =>
            noteController.store().rootFor(id) !== null ||
            noteController.session.view().notes.some((note) => note.id === id),
          newest: noteController.session.view().notes[0]?.id ?? null,
        });
        if (restored.selectedRootId !== null) controller.select(restored.selectedRootId);
        tabController.restore(restored.tabs, restored.active);
        if (restored.active !== null) await tabController.open(restored.active);
      };
      if (!hidden && keeps) void restore().finally(() => (tabsReady = true));
      else tabsReady = true;
      const session = mountShellSession(host);
      dispose = () => session.dispose();
      void session.start.then((start) => {
        if (alive) setState({ platform, label, start });
      });
    });
    appState.update({ editorReady: true });
    return () => {
      alive = false;
      dispose();
      for (const stop of stops) stop();
      stopFollowing();
      stopState();
      stopRootsState();
      tabController.dispose();
      noteController.dispose();
      stopFollowingPage();
      unregisterCapture();
      controller.dispose();
      void releaseClose?.();
    };
    // The shell starts once per window; the router is stable.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const frame = useRef<AppFrameValue | null>(null);
  const focusOnEditorRoute = useRef(false);
  const newTabClick = useRef(false);
  const [frameValue, setFrameValue] = useState<AppFrameValue | null>(null);
  // No provider is above the shell: this is the context's own default, until the frame is ready.
  const noFrame = useContext(AppFrameContext);

  // A phone has no standalone page: `/` replaces itself with `/app`.
  useEffect(() => {
    const to = startRedirect(window.location.pathname, isPhoneUserAgent(globalPageScope()));
    if (to) router.replace(to);
  }, [router]);

  // On narrow windows the sidebar closes after each navigation.
  useEffect(() => {
    if (live.current.narrow) setSidebarOpen(false);
    setSearchOpen(false);
  }, [pathname]);

  const open = notesView.open;
  const editorRoute = isEditorRoute(pathname);
  // The editor is shown now: a note opened from another view takes the focus.
  useEffect(() => {
    if (!editorRoute || !focusOnEditorRoute.current) return;
    focusOnEditorRoute.current = false;
    notes?.editor.focus();
  }, [editorRoute, notes]);
  const platform = state?.platform;
  const desktop = platform === "desktop";
  const openRoot = open && notes ? notes.store().rootFor(open.id) : null;
  const titleOf = (id: string) =>
    notesView.notes.find((note) => note.id === id)?.title ??
    parseFolderDocId(id)?.path.split("/").pop() ??
    id;
  const crumbs = open
    ? [
        ...(openRoot
          ? [openRoot.name, ...(parseFolderDocId(open.id)?.path.split("/").slice(0, -1) ?? [])]
          : []),
        open.title || "Untitled",
      ]
    : ["Untitled"];

  if (hidden) {
    return (
      <main
        className="app-shell"
        hidden
        data-platform={platform}
        data-window={state?.label}
        data-start={state?.start}
      />
    );
  }

  const pane = notes && (
    <NotePane
      notes={notes}
      view={
        pdfStatus !== null && open?.kind === "pdf" ? { ...notesView, status: pdfStatus } : notesView
      }
      phone={platform === "mobile"}
      pdf={pdf && open?.id === pdf.id ? pdf.pdf : null}
      onClosePdf={() => void pdfOpening?.close()}
      placeholder={placeholderFor({
        platform: platform ?? "web",
        hasFolderRoot: view.roots.length > 0,
        signedIn: false,
      })}
    />
  );

  const content = (
    <main
      className={narrow ? "app-shell app-narrow" : "app-shell"}
      data-platform={platform}
      data-window={state?.label}
      data-start={state?.start}
      data-view={viewOfPath(pathname)}
    >
      <Sidebar
        path={pathname}
        width={width}
        open={sidebarOpen}
        sync={{ status: null, dirty: 0 }}
        pendingProposals={0}
        newNoteDisabled={!notes}
        onNewNote={() => frame.current?.actions.newNote()}
        onWidth={setWidth}
        onWidthCommit={(next) => writeStored(pageStorage(), kSidebarWidthKey, String(next))}
        holdsFocus={narrow}
      >
        {/* Folder roots slot: the folder list and the selected root's notes. */}
        <div className="roots-slot" data-slot="folder-roots">
          {roots && view.ready && (
            <FolderRoots
              view={view}
              desktop={desktop}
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
        </div>
        {notes && tabs && (
          <div
            className="tree-notes"
            onClickCapture={(event) => {
              // Ctrl-click (Cmd on macOS) opens the note in a tab of its own.
              newTabClick.current = event.ctrlKey || event.metaKey;
            }}
          >
            <NoteList
              notes={notesView.notes}
              loaded={notesView.loaded}
              failed={view.registryError !== null}
              onReload={() => frame.current?.actions.reloadNotes()}
              openId={open?.id ?? null}
              onOpen={(id) => void tabs.open(id, { newTab: newTabClick.current })}
            />
          </div>
        )}
      </Sidebar>
      {narrow && sidebarOpen && (
        <button
          type="button"
          className="sidebar-scrim"
          aria-label="Close sidebar"
          onClick={() => setSidebar(false)}
        />
      )}
      <div className="main-column">
        <TopBar
          editorRoute={editorRoute}
          path={pathname}
          crumbs={crumbs}
          phone={platform === "mobile"}
          searchOpen={searchOpen}
          onSearchOpen={setSearchOpen}
          onToggleSidebar={() => setSidebar(!sidebarOpen)}
          onOpenNote={(id) => void tabs?.open(id)}
          onAllResults={(query) => router.push(`/app/search?q=${encodeURIComponent(query)}`)}
        />
        {tabs && editorRoute && showsTabBar(tabsState, openRoot !== null && !openRoot.sync) && (
          <TabBar
            tabs={tabsState}
            titleOf={titleOf}
            canTearOff={(id) => desktop && notes?.store().rootFor(id) != null}
            onOpen={(id) => void tabs.open(id)}
            onClose={(id) => void tabs.close(id)}
            onMove={(id, target, side) => tabs.move(id, target, side)}
            onTearOff={(id) => void tearOff(id)}
            onRename={(id, title) => void notes?.session.renameNote(id, title)}
            onNewNote={() => frame.current?.actions.newNote()}
            onToggleSidebar={() => setSidebar(!sidebarOpen)}
          />
        )}
        <div
          className="editor-area"
          hidden={!editorRoute}
          data-dormant={editorRoute ? undefined : "true"}
        >
          {pane}
        </div>
        {!editorRoute && (
          <div className="view-area">
            <ViewBoundary resetKey={pathname}>{children}</ViewBoundary>
          </div>
        )}
        {exports && <ExportSurface surface={exports} desktop={desktop} />}
        {(narrow || platform === "mobile") && (
          <BottomBar
            path={pathname}
            newNoteDisabled={!notes}
            onNewNote={() => frame.current?.actions.newNote()}
          />
        )}
      </div>
      <UpdateDialog
        state={update}
        onClose={() => setUpdate({ phase: "closed" })}
        onInstall={() => {
          if (update.phase !== "available") return;
          const { rid, version } = update;
          setUpdate({ phase: "downloading", version, percent: 0 });
          void installUpdate({ invokePlugin, listen: listenNative }, rid, (percent) =>
            setUpdate({ phase: "downloading", version, percent }),
          ).then((ok) => setUpdate(ok ? { phase: "ready", version } : { phase: "error" }));
        }}
        onRestart={() => void relaunchApp(invokePlugin).catch(() => setUpdate({ phase: "error" }))}
        onDownload={() =>
          void openExternal(`${kAppLinks.websiteOrigin}/download`, {
            nativeShell: desktop,
            shellOpen: (url) => invokePlugin("plugin:shell|open", { path: url }),
            openWindow: (url) => window.open(url, "_blank", "noopener"),
          })
        }
      />
    </main>
  );

  async function tearOff(id: string) {
    if (!notes || !tabs) return;
    const root = notes.store().rootFor(id);
    const path = parseFolderDocId(id)?.path;
    if (!root || !path) return;
    // A tear-off is a leave: the new window must never open text older than this one's.
    if (
      id === notes.session.view().open?.id &&
      !(await notes.editor.confirmLeave(() => notes.session.save()))
    )
      return;
    try {
      await invokeNative("open_in_new_window", { path: `${root.path}/${path}` });
    } catch (error) {
      exports?.status.show(userErrorMessage("open that file", error));
      return;
    }
    const closing = tabs.state();
    if (closing.tabs.length > 1 || closing.active !== id) await tabs.close(id, { deleting: true });
    else tabs.forget(id);
  }

  // Always the same tree: a provider that appears once the frame is ready would mount the whole
  // layout (the editor included) a second time.
  return (
    <AppFrameContext.Provider value={frameValue ?? noFrame}>{content}</AppFrameContext.Provider>
  );
}
