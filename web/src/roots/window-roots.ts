// The window's folder roots: its roots manager (made anew when the desktop flag changes), the
// selected root and its start rule, the connect sheet, and the folder list's actions with their
// messages. The folder list component renders `view()` and calls the actions; the notes of the
// roots are the note list's (src/notes/window).

import type { VaultClient } from "../native";
import { errorText } from "../base/errors";
import { isNoteFile } from "../base/file-kinds";
import { userErrorMessage } from "../base/user-error";
import type { FolderRootsManager, RootsSnapshot } from "./folder-roots-manager";
import type { FolderRoot } from "./registry";
import { createListeners } from "../base/store";

export const kFoldersUnavailableText = "Folders unavailable";
export const kNoteNotSavedText = "Note could not be saved";
export const kConnectedElsewhereCode = "root_connected_elsewhere";
export const kTakeoverQuestion = {
  title: "Connected on another device",
  text: "Sync this folder on this device?",
  ok: "Use this device",
  cancel: "Cancel",
} as const;

/** The connect sheet, from a successful folder pick until it is connected or closed. */
export interface ConnectSheet {
  path: string;
  name: string;
  /** Listed files that are notes and not ignored. */
  count: number;
  sync: boolean;
  busy: boolean;
  error: string | null;
}

export interface RootsView {
  ready: boolean;
  roots: readonly FolderRoot[];
  gitByRoot: RootsSnapshot["gitByRoot"];
  /** Null: the account's or the browser's own notes ("Orvane"). */
  selectedId: string | null;
  /** True once the roots are loaded and the start rule has chosen the selected root. */
  settled: boolean;
  /** The root an operation runs on now. */
  busyRootId: string | null;
  /** "Add folder…" is running (the leave check, the chooser, the listing). */
  adding: boolean;
  sheet: ConnectSheet | null;
  /** Why the registry cannot be read (the window then has no roots); null when it can. */
  registryError: string | null;
}

export interface ManagerCallbacks {
  onSnapshot(snapshot: RootsSnapshot): void;
}

export interface RootsControllerDeps {
  desktop: boolean;
  /** A manager for the flag; the controller starts it and disposes it. */
  makeManager(desktop: boolean, callbacks: ManagerCallbacks): FolderRootsManager;
  /** The registry as stored now (for the current folder before the roots are loaded). */
  readRegistry(): FolderRoot[];
  pickVaultDialog(): Promise<string | null>;
  vault: Pick<VaultClient, "vaultList" | "vaultReveal">;
  /** The editor's leave check before a folder is picked; false when the user stays. */
  confirmLeave(): Promise<boolean>;
  /** Saves the open note; false when it could not be saved. */
  saveNote(): Promise<boolean>;
  /** A yes/no warning confirmation. */
  confirm(question: typeof kTakeoverQuestion): Promise<boolean>;
  /** The id of the note the window shows first at start (route, stored active tab, first tab). */
  startNoteId?(): string | null;
  /** The root of a note id, when it is a folder note of a registered root. */
  rootIdOf?(noteId: string): string | null;
  signedIn(): boolean;
  /** After a disconnect: closes the root's tabs and clears the editor when its note was open. */
  afterDisconnect?(root: FolderRoot): void;
  /** A failure of a list action, for the window's status line (which clears itself). */
  notify(text: string): void;
  log?: (...items: unknown[]) => void;
}

export interface RootsController {
  view(): RootsView;
  /** The registry as stored now (another window may have changed it); the view follows it. */
  registry(): readonly FolderRoot[];
  subscribe(listener: () => void): () => void;
  start(): Promise<void>;
  /** The manager's `addFolder`, selecting the root; a failure is raised. */
  addFolder(path: string): Promise<FolderRoot>;
  /** "Add folder…": leave check, chooser, listing, then the connect sheet. */
  addFolderByDialog(): Promise<void>;
  setSheetSync(on: boolean): void;
  closeSheet(): void;
  connectSheet(): Promise<void>;
  toggleSync(rootId: string): Promise<void>;
  reveal(rootId: string): Promise<void>;
  disconnect(rootId: string): Promise<void>;
  select(rootId: string | null): void;
  /** The current folder's path when no folder note is open: the selected root's. */
  selectedPath(): string | null;
  reload(): Promise<void>;
  /** A new manager when the platform changed. */
  setDesktop(desktop: boolean): void;
  /** Calls `reload` when the browser is online again or the page becomes visible. */
  followPage(win: EventTarget, doc: EventTarget & { visibilityState?: string }): () => void;
  dispose(): void;
}

/** The label of a root's state in the folder list; empty when it shows none. */
export function rootStateLabel(root: Pick<FolderRoot, "state" | "sync">): string {
  switch (root.state) {
    case "local":
    case "synced":
      return root.sync ? "" : "Sync off";
    case "syncing":
    case "restoring":
      return "Syncing";
    case "revoked":
      return "Connected on another device";
    case "error":
      return "Sync error";
    case "unavailable":
      return "Unavailable";
  }
}

/**
 * A root's tooltip: its whole name first (the row may have to cut the branch and the state),
 * then the branch when known and the state label when there is one.
 */
export function rootTooltip(
  root: Pick<FolderRoot, "name" | "state" | "sync">,
  branch: string | null | undefined,
): string {
  return [root.name, branch ?? "", rootStateLabel(root)].filter((part) => part !== "").join(" · ");
}

/** "1 note", "1,234 notes". */
export function noteCountText(count: number): string {
  return `${count.toLocaleString("en-US")} ${count === 1 ? "note" : "notes"}`;
}

/** The connect sheet's title: the folder's last segment ("\" read as "/"), or "Folder". */
export function folderNameOf(path: string): string {
  const segments = path
    .replace(/\\/g, "/")
    .split("/")
    .filter((segment) => segment !== "");
  return segments.at(-1) ?? "Folder";
}

/** The start rule: the first note's root, else (signed out) the first available root. */
export function initialSelectedRoot(
  roots: readonly FolderRoot[],
  start: { noteRootId: string | null | undefined; hasStartNote: boolean; signedIn: boolean },
): string | null {
  if (start.hasStartNote)
    return roots.some((root) => root.id === start.noteRootId) ? start.noteRootId! : null;
  if (start.signedIn) return null;
  return (roots.find((root) => root.state !== "unavailable") ?? roots[0])?.id ?? null;
}

const codeOf = (error: unknown) =>
  typeof error === "object" && error !== null ? (error as { code?: unknown }).code : undefined;

export const kNoRootsView: RootsView = {
  ready: false,
  roots: [],
  gitByRoot: {},
  selectedId: null,
  settled: false,
  busyRootId: null,
  adding: false,
  sheet: null,
  registryError: null,
};

export function createRootsController(deps: RootsControllerDeps): RootsController {
  const log = deps.log ?? console.warn;
  let view: RootsView = kNoRootsView;
  const listeners = createListeners();
  let manager: FolderRootsManager | null = null;
  let desktop = deps.desktop;

  const update = (changes: Partial<RootsView>) => {
    view = { ...view, ...changes };
    listeners.notify();
  };

  const onSnapshot = (from: FolderRootsManager) => (snapshot: RootsSnapshot) => {
    if (from !== manager) return;
    const changes: Partial<RootsView> = {
      roots: snapshot.roots,
      gitByRoot: snapshot.gitByRoot,
      ready: snapshot.ready,
      registryError: snapshot.registryError,
    };
    if (snapshot.ready && !view.settled) {
      const startNote = deps.startNoteId?.() ?? null;
      changes.selectedId = initialSelectedRoot(snapshot.roots, {
        hasStartNote: startNote !== null,
        noteRootId: startNote !== null ? deps.rootIdOf?.(startNote) : null,
        signedIn: deps.signedIn(),
      });
      changes.settled = true;
    } else if (
      view.selectedId !== null &&
      !snapshot.roots.some((root) => root.id === view.selectedId)
    ) {
      changes.selectedId = null;
    }
    update(changes);
  };

  const makeManager = () => {
    const made: FolderRootsManager = deps.makeManager(desktop, {
      onSnapshot: (snapshot) => onSnapshot(made)(snapshot),
    });
    manager = made;
    return made;
  };

  const live = (): FolderRootsManager => {
    if (!manager) throw new Error(kFoldersUnavailableText);
    return manager;
  };

  /** Runs a root's menu action with that root busy; its failure is worded for `action`. */
  const onRoot = async (
    rootId: string,
    action: string,
    work: (root: FolderRoot) => Promise<void>,
  ) => {
    const root = view.roots.find((candidate) => candidate.id === rootId);
    if (!root || view.busyRootId !== null) return;
    update({ busyRootId: rootId });
    try {
      await work(root);
    } catch (error) {
      deps.notify(userErrorMessage(action, error, log));
    } finally {
      update({ busyRootId: null });
    }
  };

  const saveFirst = async () => {
    if (!(await deps.saveNote())) throw new Error(kNoteNotSavedText);
  };

  const controller: RootsController = {
    view: () => view,
    registry() {
      if (!desktop || !manager) return view.roots;
      try {
        return deps.readRegistry();
      } catch {
        return view.roots;
      }
    },
    subscribe(listener) {
      return listeners.add(listener);
    },
    async start() {
      await makeManager().start();
    },
    async addFolder(path) {
      try {
        const root = await live().addFolder(path);
        controller.select(root.id);
        return root;
      } catch (error) {
        // A handed-over file whose folder cannot be connected says why.
        deps.notify(errorText(error));
        throw error;
      }
    },
    async addFolderByDialog() {
      if (view.adding || view.sheet) return;
      update({ adding: true });
      try {
        if (!desktop) throw new Error(kFoldersUnavailableText);
        if (!(await deps.confirmLeave())) return;
        const path = await deps.pickVaultDialog();
        if (path === null) return;
        const files = await deps.vault.vaultList(path);
        const count = files.filter((file) => !file.ignored && isNoteFile(file.path)).length;
        update({
          sheet: { path, name: folderNameOf(path), count, sync: false, busy: false, error: null },
        });
      } catch (error) {
        deps.notify(userErrorMessage("open the folder", error, log));
      } finally {
        update({ adding: false });
      }
    },
    setSheetSync(on) {
      if (view.sheet && !view.sheet.busy) update({ sheet: { ...view.sheet, sync: on } });
    },
    closeSheet() {
      if (view.sheet && !view.sheet.busy) update({ sheet: null });
    },
    async connectSheet() {
      const sheet = view.sheet;
      if (!sheet || sheet.busy) return;
      update({ sheet: { ...sheet, busy: true, error: null } });
      try {
        const root = await live().addFolder(sheet.path);
        if (sheet.sync) await live().setSync(root.id, true);
        update({ sheet: null });
        controller.select(root.id);
      } catch (error) {
        update({
          sheet: { ...sheet, busy: false, error: userErrorMessage("connect", error, log) },
        });
      }
    },
    toggleSync: (rootId) =>
      onRoot(rootId, "sync", async (root) => {
        await saveFirst();
        const on = !root.sync;
        try {
          await live().setSync(rootId, on);
        } catch (error) {
          if (!on || codeOf(error) !== kConnectedElsewhereCode) throw error;
          if (!(await deps.confirm(kTakeoverQuestion))) return;
          await live().setSync(rootId, true, true);
        }
      }),
    reveal: (rootId) =>
      onRoot(rootId, "reveal", async (root) => {
        await deps.vault.vaultReveal(root.path);
      }),
    disconnect: (rootId) =>
      onRoot(rootId, "disconnect", async (root) => {
        await saveFirst();
        await live().disconnect(rootId);
        if (view.selectedId === rootId) update({ selectedId: null });
        deps.afterDisconnect?.(root);
      }),
    select(rootId) {
      const root = view.roots.find((candidate) => candidate.id === rootId) ?? null;
      update({ selectedId: root?.id ?? null });
    },
    selectedPath() {
      if (!view.ready) {
        // Until the roots are loaded the first registered root is the current folder.
        try {
          return deps.readRegistry()[0]?.path ?? null;
        } catch {
          return null;
        }
      }
      return view.roots.find((root) => root.id === view.selectedId)?.path ?? null;
    },
    async reload() {
      await manager
        ?.reload()
        .catch((error: unknown) => log("[roots] reload failed:", errorText(error)));
    },
    setDesktop(flag) {
      if (flag === desktop && manager) return;
      desktop = flag;
      manager?.dispose();
      void makeManager().start();
    },
    followPage(win, doc) {
      const online = () => void controller.reload();
      const visible = () => {
        if (doc.visibilityState === "visible") void controller.reload();
      };
      win.addEventListener("online", online);
      doc.addEventListener("visibilitychange", visible);
      return () => {
        win.removeEventListener("online", online);
        doc.removeEventListener("visibilitychange", visible);
      };
    },
    dispose() {
      manager?.dispose();
      manager = null;
    },
  };
  return controller;
}
