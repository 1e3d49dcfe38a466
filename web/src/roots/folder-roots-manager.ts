// The roots manager of one mounted application shell: it migrates the former folder at start,
// publishes the registry, keeps one watcher per available root, reads each root's git status,
// and connects, disconnects and turns sync on and off one operation at a time.
//
// Design notes:
// - Every registry read-modify-write (connect, patch, remove, the migration) runs under the one
//   registry lock (`lock.ts`), a Web Lock shared by all windows; the manager's own queue only
//   keeps this window's operations in call order, and a failure does not stop the next one.
// - A watcher slot is reserved before `watchVault` is awaited, so two overlapping refreshes
//   never start two watches for one root; a watch that arrives after its slot was given up (the
//   root left, its path changed, the manager was disposed) is stopped at once.
// - Each save makes a change batch, and each batch asks for the root's git status: at most one
//   `vaultGitStatus` runs per root with one more queued, and the last answer wins.

import type { GitStatus, VaultChangedEvent, StopWatching, VaultClient } from "../native";
import type { FolderRoots } from "./folder-roots";
import type { FolderMirror, FolderSync } from "./folder-sync";
import type { FolderRoot } from "./registry";

export const kDesktopOnlyText = "Desktop only";
export const kFolderUnavailableText = "Folder unavailable";
export const kRootRemapEvent = "orvane:folder-root-remap";

export interface RootRemapDetail {
  fromRootId: string;
  toRootId: string;
}

export interface RootsSnapshot {
  roots: readonly FolderRoot[];
  /** False until `start` has finished, whatever failed on the way. */
  ready: boolean;
  gitByRoot: Readonly<Record<string, GitStatus>>;
  /** Why the registry could not be read (the window then has no roots); null when it could. */
  registryError: string | null;
}

export const kNoRootsSnapshot: RootsSnapshot = {
  roots: [],
  ready: false,
  gitByRoot: {},
  registryError: null,
};

export interface FolderRootsManagerDeps {
  /** Platform "desktop": only there is there a registry of local folders. */
  desktop: boolean;
  roots: Pick<
    FolderRoots,
    | "readRootRegistry"
    | "connectFolder"
    | "migrateLegacyVault"
    | "removeRoot"
    | "clearAdoptionPending"
  >;
  vault: Pick<VaultClient, "watchVault" | "vaultGitStatus">;
  sync: FolderSync;
  /** Each new snapshot. */
  onSnapshot(snapshot: RootsSnapshot): void;
  /** A change batch of a root's watcher; batches of all roots are handled one after another. */
  onBatch(rootId: string, watchedPath: string, change: VaultChangedEvent): void;
  /** Asks the window to list its notes again. */
  requestRefresh(): void;
  /** Sends a window event (`orvane:folder-root-remap`). */
  emit(event: typeof kRootRemapEvent, detail: RootRemapDetail): void;
  warn?(text: string, detail?: unknown): void;
}

export interface FolderRootsManager {
  snapshot(): RootsSnapshot;
  start(): Promise<void>;
  addFolder(path: string): Promise<FolderRoot>;
  setSync(rootId: string, on: boolean, takeover?: boolean): Promise<void>;
  disconnect(rootId: string): Promise<void>;
  /** Re-reads the account's part and publishes the registry as stored now. */
  reload(): Promise<void>;
  mirrorFor(noteId: string): FolderMirror | null;
  dispose(): void;
}

interface WatchSlot {
  path: string;
  stop: StopWatching | null;
  /** Set when the slot was given up while its watch was still starting. */
  given: boolean;
}

interface GitTurn {
  running: boolean;
  queued: boolean;
}

const textOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function createFolderRootsManager(deps: FolderRootsManagerDeps): FolderRootsManager {
  const warn = deps.warn ?? ((text: string, detail?: unknown) => console.warn(text, detail ?? ""));
  let snapshot: RootsSnapshot = kNoRootsSnapshot;
  let disposed = false;
  const watchers = new Map<string, WatchSlot>();
  const git = new Map<string, GitTurn>();
  let tail: Promise<unknown> = Promise.resolve();

  const publish = (changes: Partial<RootsSnapshot>) => {
    if (disposed) return;
    snapshot = { ...snapshot, ...changes };
    deps.onSnapshot(snapshot);
  };

  /** The registry as stored now; an unreadable one is an empty registry with its reason. */
  const readRegistry = (): { roots: FolderRoot[]; registryError: string | null } => {
    if (!deps.desktop) return { roots: [...snapshot.roots], registryError: null };
    try {
      return { roots: deps.roots.readRootRegistry(), registryError: null };
    } catch (error) {
      return { roots: [], registryError: textOf(error) };
    }
  };

  const publishRegistry = () => {
    const read = readRegistry();
    // git answers of roots that left stay out of the snapshot.
    const ids = new Set(read.roots.map((root) => root.id));
    const gitByRoot = Object.fromEntries(
      Object.entries(snapshot.gitByRoot).filter(([id]) => ids.has(id)),
    );
    publish({ ...read, gitByRoot });
  };

  const serial = <T>(work: () => Promise<T>): Promise<T> => {
    const turn = tail.then(work);
    tail = turn.catch(() => undefined);
    return turn;
  };

  const sameRoot = (id: string, path: string) =>
    snapshot.roots.some((root) => root.id === id && root.path === path);

  const refreshGit = (root: FolderRoot) => {
    let turn = git.get(root.id);
    if (!turn) git.set(root.id, (turn = { running: false, queued: false }));
    if (turn.running) {
      turn.queued = true;
      return;
    }
    turn.running = true;
    const run = turn;
    void (async () => {
      do {
        run.queued = false;
        const current = snapshot.roots.find((candidate) => candidate.id === root.id);
        if (!current || disposed) break;
        const path = current.path;
        try {
          const status = await deps.vault.vaultGitStatus(path);
          if (sameRoot(root.id, path))
            publish({ gitByRoot: { ...snapshot.gitByRoot, [root.id]: status } });
        } catch {
          // A folder that is no repository, or git that cannot run: the root shows no branch.
        }
      } while (run.queued && !disposed);
      run.running = false;
    })();
  };

  const giveUp = (id: string) => {
    const slot = watchers.get(id);
    if (!slot) return;
    watchers.delete(id);
    slot.given = true;
    if (slot.stop) void slot.stop().catch(() => undefined);
  };

  const startWatch = async (root: FolderRoot) => {
    const slot: WatchSlot = { path: root.path, stop: null, given: false };
    watchers.set(root.id, slot);
    try {
      const stop = await deps.vault.watchVault(root.path, (change) => {
        if (slot.given || disposed) return;
        deps.onBatch(root.id, root.path, change);
        refreshGit(root);
      });
      if (slot.given || disposed) {
        void stop().catch(() => undefined);
        return;
      }
      slot.stop = stop;
    } catch (error) {
      if (watchers.get(root.id) === slot) watchers.delete(root.id);
      warn("[roots] could not watch", error);
    }
  };

  /** Stops the watches no longer wanted, starts the missing ones, refreshes every git status. */
  const syncWatchers = () => {
    if (disposed || !deps.desktop) return;
    const roots = snapshot.roots;
    for (const [id, slot] of [...watchers]) {
      const root = roots.find((candidate) => candidate.id === id);
      if (!root || root.path !== slot.path || root.state === "unavailable") giveUp(id);
    }
    for (const root of roots) {
      if (root.state === "unavailable") continue;
      if (!watchers.has(root.id)) void startWatch(root);
      refreshGit(root);
    }
  };

  const rootOf = (rootId: string): FolderRoot | undefined =>
    readRegistry().roots.find((root) => root.id === rootId);

  const manager: FolderRootsManager = {
    snapshot: () => snapshot,

    async start() {
      if (deps.desktop) {
        try {
          await deps.roots.migrateLegacyVault();
        } catch (error) {
          warn("[roots] the former folder's migration failed:", error);
        }
        publishRegistry();
        syncWatchers();
        try {
          await deps.sync.reload();
        } catch (error) {
          warn("[roots] the account's folders could not be read:", error);
        }
      } else {
        try {
          publish({ roots: await deps.sync.reload() });
        } catch (error) {
          warn("[roots] the account's folders could not be read:", error);
        }
      }
      publish({ ready: true });
    },

    addFolder: (path) =>
      serial(async () => {
        if (!deps.desktop) throw new Error(kDesktopOnlyText);
        const before = readRegistry().roots;
        const root = await deps.roots.connectFolder(path);
        const after = readRegistry().roots;
        const replaced = before.find(
          (old) =>
            old.state === "unavailable" &&
            old.id !== root.id &&
            !after.some((now) => now.id === old.id),
        );
        if (replaced) deps.emit(kRootRemapEvent, { fromRootId: replaced.id, toRootId: root.id });
        const earlier = before.find((old) => old.id === root.id);
        const moved = earlier !== undefined && earlier.path !== root.path;
        if (moved) deps.sync.stopMirror(root.id);
        publishRegistry();
        syncWatchers();
        if (moved && root.sync) deps.sync.restartMirror(root);
        deps.requestRefresh();
        return root;
      }),

    setSync: (rootId, on, takeover = false) =>
      serial(async () => {
        if (!deps.desktop) throw new Error(kDesktopOnlyText);
        const root = rootOf(rootId);
        if (!root) throw new Error("Folder not connected");
        if (root.state === "unavailable") throw new Error(kFolderUnavailableText);
        try {
          await deps.sync.setSync(root, on, takeover);
        } finally {
          publishRegistry();
        }
      }),

    disconnect: (rootId) =>
      serial(async () => {
        if (!deps.desktop) throw new Error(kDesktopOnlyText);
        const root = rootOf(rootId);
        if (root && root.sync && root.state !== "revoked") {
          // Sync off first: a failure leaves the root connected and syncing.
          await deps.sync.setSync(root, false, false);
        }
        deps.sync.stopMirror(rootId);
        giveUp(rootId);
        deps.roots.clearAdoptionPending(rootId);
        if (deps.sync.userId() !== null) deps.sync.forgetRestoreKey(rootId);
        // The folder and its `.orvane4/root.json` stay on disk untouched.
        await deps.roots.removeRoot(rootId);
        git.delete(rootId);
        publishRegistry();
        deps.requestRefresh();
      }),

    async reload() {
      if (disposed) return;
      if (deps.desktop) {
        publishRegistry();
        syncWatchers();
        await deps.sync.reload();
      } else {
        publish({ roots: await deps.sync.reload() });
      }
    },

    mirrorFor: (noteId) => deps.sync.mirrorFor(noteId),

    dispose() {
      if (disposed) return;
      for (const id of [...watchers.keys()]) giveUp(id);
      disposed = true;
      deps.sync.dispose();
    },
  };
  return manager;
}
