// One window of the application, put together in the order its parts need each other: the
// status line, the note surface's editor, the notes (their controller follows the folder roots'
// view through a feed), the tabs, the folder roots (their batches, saves and disconnects go to
// the notes and the tabs made before them), the capture operation, the PDF opening, the export
// paths, the window state every view reads, the action table, the shell host, the close guard
// and the page's keys. `start` then starts the roots, restores the tabs and mounts the native
// session. Nothing here renders: the layout subscribes to `view()` and the parts it shows.

import { createStore } from "../base/store";
import { exposeDocModel } from "../docmodel";
import { guardWindowClose } from "../editor/close-guard";
import { kAppLinks, openExternal } from "../layout/app-links";
import { kSidebarKey, kSidebarQuietMs, kSidebarWidthKey, parseSidebarWidth } from "../layout/prefs";
import { readStored, writeStored, type KeyValueStorage } from "../base/storage";
import {
  checkForUpdate,
  installUpdate,
  kSilentCheckDelayMs,
  kUpdateTexts,
  relaunchApp,
  type UpdateDialogState,
} from "../layout/update-check";
import { userErrorMessage } from "../base/user-error";
import {
  confirmPrompt,
  detectPlatform,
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
  windowLabel,
  type Platform,
  type ShellHost,
  type StartOutcome,
} from "../native";
import { createClipboardWriter } from "../native";
import { systemClock } from "../native";
import { isMainWindowLabel } from "../native";
import { accountNoteStore, creationTimes, pageLocalStore, pageStoreDeps } from "../notes";
import { exportNoteStore } from "../export/notes-from-stores";
import type { NotesView } from "../notes";
import { createNotesController, type NotesController } from "../notes";
import { kFolderRenameEvent, type FolderRenameDetail } from "../notes";
import { createSurfaceEditor, type SurfaceEditor } from "../notes";
import { flushInkSaves, openPdfForViewer, type OpenedPdf } from "../pdf";
import { createPdfOpening, type PdfOpening } from "../pdf";
import { folderRoots, kNoRootsView } from "../roots";
import { parseFolderDocId } from "../base/doc-id";
import type { FolderRoot } from "../roots";
import type { RootsController, RootsView } from "../roots";
import { keepsTabs, restoreTabs, serializeTabs, tabsKey } from "../tabs/restore";
import { createTabController, type TabController } from "../tabs/tab-controller";
import { createAccountSync, type AccountStores, type AccountSync } from "./account-sync";
import { actionForKey, chordOf, type WindowActions } from "./actions";
import { createAppState, type AppStateStore } from "./app-state";
import { createExportSurface, type ExportSurface } from "./export-surface";
import { openedNoteSource } from "./opened-note-source";
import { pageAccountStores } from "./page-account-stores";
import { createPageRoots } from "./page-roots";
import { isCaptureRoute, isEditorRoute, noteLink, routedId } from "./routes";
import { registerShellCapture } from "./shell-capture";
import { createNoteSyncBars, type EditLease, type NoteSyncBars } from "./note-sync-bars";
import { createStatusLine } from "./status-line";
import { createWindowActions } from "./window-actions";
import { delegateMenuCommand, openInWindow, windowHost, type WindowParts } from "./window-host";

/** A media query the window follows (the narrow layout). */
export interface MediaWatch {
  readonly matches: boolean;
  addEventListener(type: "change", listener: () => void): void;
  removeEventListener(type: "change", listener: () => void): void;
}

/** What the window needs of the page it runs in; `browserPage()` binds it to the browser's. */
export interface WindowPage {
  /** The page's window: its keys and the window's own events go through it. */
  target: EventTarget;
  document: EventTarget & { visibilityState?: string };
  href(): string;
  storage(): KeyValueStorage | null;
  media(query: string): MediaWatch | null;
  /** The page's selected text (a key that needs no selection waits for none). */
  selectionText(): string;
  /** Whether a key went to a field that types text. */
  inTextField(target: EventTarget | null): boolean;
  mac: boolean;
  history(direction: "back" | "forward"): void;
  openWindow(url: string): unknown;
  pageClipboard(text: string): Promise<void>;
  theme: { apply(): void; cycle(): void; followSystem(): () => void };
  mark(name: string, options?: { detail?: unknown }): void;
  /** Milliseconds since the page started. */
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface WindowDeps {
  page: WindowPage;
  /** The capture window's shell runs hidden: no layout, no keys, no restored tabs. */
  hidden: boolean;
  /** The route the window starts on. */
  path: string;
  /** Goes to another route of the application (the layout's router). */
  navigate(href: string): void;
  /** The signed-in user's account store; the page's (IndexedDB, the service client) unless given. */
  accountStores?: AccountStores;
  /** Clears an account note's edit lease after its server version was kept; none until given. */
  editLease?: EditLease;
}

/** The PDF in the viewer, with the id of the note it was opened for. */
export interface ShownPdf {
  id: string;
  pdf: OpenedPdf;
}

/** The window's own layout state, beside the parts' views. */
export interface WindowView {
  platform: Platform | null;
  label: string | null;
  start: StartOutcome | "starting" | null;
  sidebarOpen: boolean;
  narrow: boolean;
  width: number;
  searchOpen: boolean;
  update: UpdateDialogState;
  pdf: ShownPdf | null;
  pdfStatus: string | null;
}

export const kFirstWindowView: WindowView = {
  platform: null,
  label: null,
  start: null,
  sidebarOpen: true,
  narrow: false,
  width: 248,
  searchOpen: false,
  update: { phase: "closed" },
  pdf: null,
  pdfStatus: null,
};

export const kNoRoots: RootsView = kNoRootsView;
export const kNoNotes: NotesView = {
  notes: [],
  loaded: false,
  open: null,
  conflict: false,
  status: null,
};

/** The few actions a view starts, handed to the views through the layout. */
export interface WindowFrame {
  state: AppStateStore;
  actions: {
    openNote(id: string, options?: { newTab?: boolean }): void;
    showNote(id: string, options?: { newTab?: boolean }): void;
    newNote(): void;
    reloadNotes(): void;
    /** The export dialog on every note as an Obsidian vault (Settings › Account). */
    exportEverything(): void;
  };
}

export interface OrvaneWindow {
  view(): WindowView;
  subscribe(listener: () => void): () => void;
  roots: RootsController;
  notes: NotesController<SurfaceEditor>;
  tabs: TabController;
  pdf: PdfOpening;
  exports: ExportSurface;
  state: AppStateStore;
  /** The account's notes and their sync status while a user is signed in. */
  sync: AccountSync;
  /** The bars under the open account note. */
  syncBars: NoteSyncBars;
  actions: WindowActions;
  host: ShellHost;
  frame: WindowFrame;
  /** The route changed (the layout's router). */
  setPath(path: string): void;
  setSidebar(open: boolean): void;
  setWidth(width: number): void;
  /** The width the user let go at, kept for the next start. */
  commitWidth(width: number): void;
  setSearchOpen(open: boolean): void;
  /** Opens a folder note's file in a window of its own and takes its tab away here. */
  tearOff(id: string): Promise<void>;
  update: { close(): void; install(): void; restart(): void; download(): void };
  /** Starts the roots, restores the tabs and mounts the native session; settles once all ran. */
  start(): Promise<void>;
  dispose(): void;
}

const kNarrowQuery = "(max-width: 899px)";
/** Performance marks around handing the note list to the views (read by the layout benchmark). */
const kNotesSummariesMark = "orvane:layout-summaries";
const kNotesListedMark = "orvane:layout-notes-state";
export const kNoteOpenedEvent = "orvane:note-opened";
export const kSearchEvent = "orvane:search";
export const kRootRemapEvent = "orvane:folder-root-remap";

export function createWindow(deps: WindowDeps): OrvaneWindow {
  const { page, hidden } = deps;
  const startedAt = page.now();
  exposeDocModel(page.target);
  const platform = detectPlatform();
  const label = windowLabel();
  const desktop = platform === "desktop";
  let path = deps.path;
  let alive = true;
  const stops: (() => void)[] = [];

  // The layout's own state, read at once so the first frame is laid out right.
  const narrowMedia = hidden ? null : page.media(kNarrowQuery);
  const narrowNow = narrowMedia?.matches ?? false;
  const layout = createStore<WindowView>({
    ...kFirstWindowView,
    platform,
    label,
    start: "starting",
    ...(hidden
      ? {}
      : {
          narrow: narrowNow,
          sidebarOpen: !narrowNow && !(desktop && readStored(page.storage(), kSidebarKey) === "0"),
          width: parseSidebarWidth(readStored(page.storage(), kSidebarWidthKey)),
        }),
  });
  if (!hidden) page.theme.apply();
  const setSidebar = (open: boolean) => {
    layout.update({ sidebarOpen: open });
    // Written only in the shell, and not while the page is still being laid out.
    if (desktop && page.now() - startedAt >= kSidebarQuietMs)
      writeStored(page.storage(), kSidebarKey, open ? "1" : "0");
  };

  // 1. The status line: messages of every part clear themselves.
  const status = createStatusLine({
    setTimeout: (run, ms) => page.setTimeout(run, ms),
    clearTimeout: (handle) => page.clearTimeout(handle),
  });
  const notify = (text: string) => status.show(text);

  // 2. The notes. Their controller reads the roots through a feed that the roots controller,
  // made after them, fills; the registry is read from storage where the roots keep it.
  const rootsFeed = createStore<{ roots: readonly FolderRoot[]; selectedId: string | null }>({
    roots: [],
    selectedId: null,
  });
  const notes = createNotesController({
    editor: createSurfaceEditor(),
    roots: {
      view: rootsFeed.get,
      subscribe: rootsFeed.subscribe,
      registry: () => {
        try {
          return folderRoots.readRootRegistry();
        } catch {
          return rootsFeed.get().roots;
        }
      },
    },
    storeDeps: pageStoreDeps,
    vault: { vaultOpen, vaultMove, vaultRead, vaultWrite, vaultDelete },
    times: creationTimes,
    account: pageLocalStore,
    platform,
    clock: systemClock,
    target: page.target,
    mark: (name) => page.mark(name),
    notify,
  });
  const { session, editor } = notes;
  const confirmLeave = () => editor.confirmLeave(() => session.save());
  const isKnown = (id: string) =>
    notes.store().rootFor(id) !== null || session.view().notes.some((note) => note.id === id);

  // 3. The tabs over the notes.
  const keeps = desktop ? keepsTabs(label) : true;
  const tabsStorageKey = tabsKey(desktop);
  let tabsReady = false;
  const closeWindow = () =>
    void invokePlugin("plugin:window|close", {}).catch((error) =>
      console.warn("[window] could not close:", error),
    );
  const tabs = createTabController({
    session: {
      open: (id) => openInWindow(notes, id),
      openId: () => session.view().open?.id ?? null,
      subscribe: session.subscribe,
    },
    confirmLeave,
    closeWindow,
    desktop,
    isKnown,
    persist: (next) => {
      if (!keeps || !tabsReady) return;
      const text = serializeTabs(next.tabs, next.active);
      if (text !== null) writeStored(page.storage(), tabsStorageKey, text);
    },
  });

  // 4. The folder roots: batches and saves go to the notes, a disconnect takes the tabs along.
  const roots = createPageRoots({
    platform,
    notes,
    confirmLeave,
    notify,
    target: page.target,
    onDisconnected: (rootId) => {
      // A disconnected folder's notes leave the window's tabs too.
      const now = tabs.state();
      for (const id of [...now.tabs, ...now.closed])
        if (parseFolderDocId(id)?.rootId === rootId) tabs.forget(id);
    },
  });
  const feedRoots = () => {
    const { roots: list, selectedId } = roots.view();
    const fed = rootsFeed.get();
    if (fed.roots !== list || fed.selectedId !== selectedId)
      rootsFeed.set({ roots: list, selectedId });
  };
  feedRoots();
  stops.push(roots.subscribe(feedRoots), roots.followPage(page.target, page.document));

  // 5. The capture operation of this page.
  stops.push(registerShellCapture(platform, roots, notes));

  // 6. The PDF opening: a PDF the session opened goes to the viewer; another note opening closes
  // the viewer, its ink written first.
  let openingFor: string | null = null;
  const pdf = createPdfOpening({
    read: openPdfForViewer,
    flush: flushInkSaves,
    show: (next) =>
      layout.update({
        pdfStatus: null,
        pdf: next && openingFor !== null ? { id: openingFor, pdf: next } : null,
      }),
    fail: (text) => layout.update({ pdfStatus: text }),
    // The viewer's close closes the PDF's tab. The window stays even when that was its last
    // tab (a close inside the viewer is not a close of the window), and then nothing is open,
    // so choosing the PDF again opens it afresh.
    leave: async () => {
      const id = openingFor;
      if (id === null) return;
      await tabs.close(id, { deleting: true });
      session.closeIfOpen(id);
    },
  });
  const followOpen = () => {
    const open = session.view().open;
    if (open?.kind === "pdf") {
      if (openingFor === open.id) return;
      openingFor = open.id;
      const root = notes.store().rootFor(open.id);
      const at = parseFolderDocId(open.id)?.path;
      if (root && at) void pdf.openPdf(root, at);
    } else if (openingFor !== null) {
      openingFor = null;
      void pdf.runMenuCommand("close-tab");
    }
  };
  stops.push(session.subscribe(followOpen));

  // 7. The export paths, reporting to the status line.
  const exports = createExportSurface(() => desktop, status, {
    note: openedNoteSource(notes),
    store: exportNoteStore(() => notes.store()),
  });

  // 8. The window state every view reads follows the session and the roots.
  const state = createAppState();
  let lastNotes: NotesView["notes"] | null = null;
  let lastOpen: string | null = null;
  const followState = () => {
    const v = session.view();
    // Folders that cannot be read are a failed load, never an empty list.
    const notesLoad =
      roots.view().registryError !== null ? "failed" : v.loaded || desktop ? "ready" : "loading";
    const patch: Parameters<typeof state.update>[0] = {
      currentDocId: v.open?.id ?? null,
      notesLoad,
    };
    const listed = v.notes !== lastNotes;
    if (listed) {
      lastNotes = v.notes;
      page.mark(kNotesSummariesMark);
      // The views read the records themselves: no pass over every note here.
      patch.notes = v.notes;
    }
    state.update(patch);
    // Marks for the layout benchmark: the list's own render starts here.
    if (listed) page.mark(kNotesListedMark);
    const openId = v.open?.id ?? null;
    if (openId !== null && openId !== lastOpen)
      page.target.dispatchEvent(new CustomEvent(kNoteOpenedEvent, { detail: { id: openId } }));
    lastOpen = openId;
  };
  stops.push(session.subscribe(followState), roots.subscribe(followState));
  followState();

  // The account's notes: a store per signed-in user stands as the notes of no folder, and the
  // browser-local notes come back when nobody is signed in.
  const sync = createAccountSync({
    stores: deps.accountStores ?? pageAccountStores(page, desktop),
    state,
    setAccount: (store) => notes.setAccount(store ? accountNoteStore(store) : pageLocalStore),
    refresh: () => void session.refresh(),
    openNote: (id) => void tabs.open(id),
    notify,
    isHeld: (id) => session.view().open?.id === id,
  });
  sync.follow();
  const copyText = createClipboardWriter({
    desktop,
    invoke: invokeNative,
    pageWrite: (text) => page.pageClipboard(text),
  });
  const syncBars = createNoteSyncBars({
    store: () => sync.store(),
    subscribeStore: sync.subscribe,
    openId: () => session.view().open?.id ?? null,
    subscribeOpen: session.subscribe,
    editorText: () => editor.text(),
    takeStoredText: () => session.useDiskVersion(),
    refresh: () => void session.refresh(),
    exportNote: () => exports.window.openDialog({ scope: "note" }),
    copyText,
    openInNewTab: (id) => void tabs.open(id, { newTab: true }),
    notify,
    ...(deps.editLease ? { lease: deps.editLease } : {}),
  });

  // 9. The update check and its dialog.
  const setUpdate = (update: UpdateDialogState) => layout.update({ update });
  const runCheck = async (fromMenu: boolean) => {
    const result = await checkForUpdate({ desktop, invokePlugin });
    if (result.kind === "update")
      setUpdate({
        phase: "available",
        rid: result.rid,
        version: result.version,
        notes: result.notes,
      });
    else if (fromMenu)
      status.show(result.kind === "none" ? kUpdateTexts.latest : kUpdateTexts.checkFailed);
  };

  // 10. The action table: menu ids and keys. Areas that own an id take it first.
  const parts: WindowParts = {
    notes,
    pdf,
    pdfShown: () => layout.get().pdf !== null,
    exports,
    tabs,
    goToNote: (id) => deps.navigate(noteLink(id)),
    status,
  };
  // A note opened from a view other than the editor: the window goes to the note's route, and
  // the editor takes the focus once it shows (it is hidden until the route changes).
  let focusOnEditorRoute = false;
  const revealNote = (id: string) => {
    editor.focus();
    if (isEditorRoute(path)) return;
    focusOnEditorRoute = true;
    deps.navigate(noteLink(id));
  };
  const actions = createWindowActions({
    desktop,
    mac: page.mac,
    tabs,
    notes,
    roots,
    status,
    confirmLeave,
    confirm: (question, options) => confirmPrompt(question, options),
    message: (text, title) => messagePrompt(text, { title }),
    invokeSetDefaultMd: () => invokeNative("set_default_md_handler"),
    closeWindow,
    navigate: deps.navigate,
    openSearch: () => page.target.dispatchEvent(new Event(kSearchEvent)),
    toggleTheme: () => page.theme.cycle(),
    toggleSidebar: () => setSidebar(!layout.get().sidebarOpen),
    checkUpdates: () => void runCheck(true),
    copyText,
    shellOpen: (url) => invokePlugin("plugin:shell|open", { path: url }),
    openWindow: (url) => page.openWindow(url),
    history: (direction) => page.history(direction),
    delegate: (id) => delegateMenuCommand(parts, id),
    reveal: revealNote,
  });
  const frame: WindowFrame = {
    state,
    actions: {
      openNote: (id, options) => void tabs.open(id, options),
      showNote: (id, options) =>
        void tabs.open(id, options).then((opened) => {
          if (opened) revealNote(id);
        }),
      newNote: () => actions.newNote(),
      // The registry is read again first: a failed load may have been the folders'.
      reloadNotes: () => void roots.reload().then(() => session.refresh()),
      exportEverything: () =>
        exports.window.openDialog({ scope: "everything", format: "obsidian" }),
    },
  };

  // 11. The shell host: the native session's hand-offs.
  const host = windowHost(roots, parts, actions);

  // 12. Closing a main window waits for the open note's save and the PDF's ink; the capture
  // window closes itself.
  let releaseClose: (() => Promise<void>) | null = null;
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

  // 13. The page's keys and the window's own events (not in the hidden capture shell).
  if (!hidden) {
    const acts = () => !isCaptureRoute(path) && (!desktop || isMainWindowLabel(label));
    const onKey = (early: boolean) => (event: Event) => {
      const key = event as KeyboardEvent;
      if (key.isComposing || !acts()) return;
      if (!early && key.defaultPrevented) return;
      if (!early && key.key === "Escape") {
        // One layer per press: the search popover, then the sidebar in overlay mode.
        const now = layout.get();
        if (now.searchOpen) layout.update({ searchOpen: false });
        else if (now.narrow && now.sidebarOpen) setSidebar(false);
        else return;
        editor.focus();
        return;
      }
      const match = actionForKey(chordOf(key, page.mac), { nativeShell: desktop, early });
      if (!match) return;
      if (match.binding.outsideText && page.inTextField(key.target)) return;
      if (match.binding.noSelection && page.selectionText() !== "") return;
      key.preventDefault();
      if (early) key.stopPropagation();
      match.row.perform(actions, match.id);
    };
    const listen = (type: string, listener: (event: Event) => void, capture = false) => {
      page.target.addEventListener(type, listener, capture);
      stops.push(() => page.target.removeEventListener(type, listener, capture));
    };
    listen("keydown", onKey(true), true);
    listen("keydown", onKey(false));
    listen(kSearchEvent, () => layout.update({ searchOpen: true }));
    listen(kNoteOpenedEvent, () => {
      if (layout.get().narrow) layout.update({ sidebarOpen: false });
    });
    listen(kRootRemapEvent, (event) => {
      const detail = (event as CustomEvent<{ fromRootId?: string; toRootId?: string }>).detail;
      if (detail?.fromRootId && detail.toRootId) tabs.remapRoot(detail.fromRootId, detail.toRootId);
    });
    // The event carries the note's old and new ids; every tab holding the old one follows,
    // active or not, and the stored list with them.
    listen(kFolderRenameEvent, (event) => {
      const detail = (event as CustomEvent<Partial<FolderRenameDetail>>).detail;
      if (detail?.from && detail.to) tabs.rename(detail.from, detail.to);
    });
    if (narrowMedia) {
      const onMedia = () =>
        layout.update(
          narrowMedia.matches ? { narrow: true, sidebarOpen: false } : { narrow: false },
        );
      narrowMedia.addEventListener("change", onMedia);
      stops.push(() => narrowMedia.removeEventListener("change", onMedia));
    }
    stops.push(page.theme.followSystem());
    // The silent update check runs only in main (or where the label cannot be read).
    if (desktop && (label === "main" || label === "")) {
      const timer = page.setTimeout(() => void runCheck(false), kSilentCheckDelayMs);
      stops.push(() => page.clearTimeout(timer));
    }
  }

  let disposeSession = () => {};
  // The registry is in place before a handed-over file looks for its root.
  const start = async () => {
    await roots.start();
    if (!alive) return;
    notes.start();
    const restore = async () => {
      const rootsNow = roots.view().roots;
      const withRoots = desktop && rootsNow.length > 0;
      // Outside folder roots the saved tabs are kept only for notes that exist: list them first.
      if (!withRoots) await session.refresh();
      if (!alive) return;
      const restored = restoreTabs({
        withRoots,
        stored: readStored(page.storage(), tabsStorageKey),
        addressed: routedId("note", page.href()),
        roots: rootsNow,
        exists: isKnown,
        newest: session.view().notes[0]?.id ?? null,
      });
      if (restored.selectedRootId !== null) roots.select(restored.selectedRootId);
      tabs.restore(restored.tabs, restored.active);
      if (restored.active !== null) await tabs.open(restored.active);
    };
    const restoring = !hidden && keeps ? restore().finally(() => (tabsReady = true)) : null;
    if (restoring === null) tabsReady = true;
    const shell = mountShellSession(host);
    disposeSession = () => shell.dispose();
    const started = shell.start.then((outcome) => {
      if (alive) layout.update({ start: outcome });
    });
    await Promise.all([restoring, started]);
  };
  state.update({ editorReady: true });

  return {
    view: layout.get,
    subscribe: layout.subscribe,
    roots,
    notes,
    tabs,
    pdf,
    exports,
    state,
    sync,
    syncBars,
    actions,
    host,
    frame,
    setPath(next) {
      if (next === path) return;
      path = next;
      // On narrow windows the sidebar closes after each navigation.
      layout.update(
        layout.get().narrow ? { sidebarOpen: false, searchOpen: false } : { searchOpen: false },
      );
      // The editor is shown now: a note opened from another view takes the focus.
      if (isEditorRoute(path) && focusOnEditorRoute) {
        focusOnEditorRoute = false;
        editor.focus();
      }
    },
    setSidebar,
    setWidth: (width) => layout.update({ width }),
    commitWidth: (width) => writeStored(page.storage(), kSidebarWidthKey, String(width)),
    setSearchOpen: (searchOpen) => layout.update({ searchOpen }),
    async tearOff(id) {
      const root = notes.store().rootFor(id);
      const at = parseFolderDocId(id)?.path;
      if (!root || !at) return;
      // A tear-off is a leave: the new window must never open text older than this one's.
      if (id === session.view().open?.id && !(await confirmLeave())) return;
      try {
        await invokeNative("open_in_new_window", { path: `${root.path}/${at}` });
      } catch (error) {
        status.show(userErrorMessage("open that file", error));
        return;
      }
      const closing = tabs.state();
      if (closing.tabs.length > 1 || closing.active !== id)
        await tabs.close(id, { deleting: true });
      else tabs.forget(id);
    },
    update: {
      close: () => setUpdate({ phase: "closed" }),
      install() {
        const now = layout.get().update;
        if (now.phase !== "available") return;
        const { rid, version } = now;
        setUpdate({ phase: "downloading", version, percent: 0 });
        void installUpdate({ invokePlugin, listen: listenNative }, rid, (percent) =>
          setUpdate({ phase: "downloading", version, percent }),
        ).then((ok) => setUpdate(ok ? { phase: "ready", version } : { phase: "error" }));
      },
      restart: () => void relaunchApp(invokePlugin).catch(() => setUpdate({ phase: "error" })),
      download: () =>
        void openExternal(`${kAppLinks.websiteOrigin}/download`, {
          nativeShell: desktop,
          shellOpen: (url) => invokePlugin("plugin:shell|open", { path: url }),
          openWindow: (url) => page.openWindow(url),
        }),
    },
    start,
    dispose() {
      alive = false;
      disposeSession();
      for (const stop of stops.splice(0)) stop();
      tabs.dispose();
      syncBars.dispose();
      sync.dispose();
      notes.dispose();
      roots.dispose();
      void releaseClose?.();
    },
  };
}
