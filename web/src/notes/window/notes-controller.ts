// The window's notes, wired: a folder store per available root (made anew when the roots or
// their paths change), the combined store over them and the browser-local notes, and the
// window's note session. The roots manager watches the roots and hands their batches to the
// session. The components render `session.view()`; the editor is the page's note surface
// behind the editor interface, whose own 400 ms wait hands its text to the session's save.

import type { Clock } from "../../native";
import type { Platform } from "../../native";
import type { VaultClient } from "../../native";
import type { CreationTimeBook } from "../../roots";
import type { FolderRoot } from "../../roots";
import {
  combineNoteStores,
  type CombinedNoteStore,
  type FolderStoreEntry,
} from "../combined-store";
import type { NoteStore } from "../stores";
import { createVaultStore, type VaultStoreDeps } from "../vault-store";
import { createNoteSession, type NoteSession } from "./note-session";
import { kFolderRenameEvent, type EditorPort, type FolderRenameDetail } from "./ports";

export interface NotesControllerDeps<E extends EditorPort = EditorPort> {
  /** The open note's editor. */
  editor: E;
  roots: {
    view(): { roots: readonly FolderRoot[]; selectedId: string | null };
    subscribe(listener: () => void): () => void;
    /** The registry as stored now (another window may have changed it); the view's roots without it. */
    registry?(): readonly FolderRoot[];
  };
  storeDeps: VaultStoreDeps;
  vault: Pick<VaultClient, "vaultOpen" | "vaultMove" | "vaultRead" | "vaultWrite" | "vaultDelete">;
  times: CreationTimeBook;
  /** The notes of no folder: the browser-local store until an account is signed in. */
  account: NoteStore | null;
  platform: Platform;
  clock: Clock;
  /** The window the folder-rename event goes through; none in tests. */
  target?: EventTarget;
  mark?: (name: string) => void;
  /** The window's status line for passing messages (see the session's `notify`). */
  notify?: (text: string) => void;
}

export interface NotesController<E extends EditorPort = EditorPort> {
  session: NoteSession;
  editor: E;
  store(): CombinedNoteStore;
  /**
   * The notes of no folder from now on (the signed-in account's store, or the browser-local
   * notes again after a sign-out); the window lists again.
   */
  setAccount(account: NoteStore | null): void;
  start(): void;
  dispose(): void;
}

const rootsKey = (roots: readonly FolderRoot[]) =>
  roots.map((root) => `${root.id}\n${root.path}\n${root.state}`).join("\n");

export function createNotesController<E extends EditorPort>(
  deps: NotesControllerDeps<E>,
): NotesController<E> {
  const { editor } = deps;
  let account = deps.account;
  let folders: FolderStoreEntry[] = [];
  let combined = combineNoteStores({ account, folders });
  let shapeOfRoots: string | null = null;
  const available = () => deps.roots.view().roots.filter((root) => root.state !== "unavailable");

  const session = createNoteSession({
    store: () => combined,
    editor,
    clock: deps.clock,
    now: () => Date.now(),
    platform: () => deps.platform,
    vault: deps.vault,
    roots: () => deps.roots.registry?.() ?? deps.roots.view().roots,
    currentFolderPath: () => {
      const { roots, selectedId } = deps.roots.view();
      return roots.find((root) => root.id === selectedId)?.path ?? null;
    },
    times: deps.times,
    ...(deps.mark ? { mark: deps.mark } : {}),
    ...(deps.notify ? { notify: deps.notify } : {}),
    events: {
      emitFolderRename(detail) {
        if (deps.target)
          deps.target.dispatchEvent(
            new CustomEvent<FolderRenameDetail>(kFolderRenameEvent, { detail }),
          );
        else session.onFolderRename(detail);
      },
    },
  });

  const onFolderRename = (event: Event) =>
    session.onFolderRename((event as CustomEvent<FolderRenameDetail>).detail);

  let pathsById = new Map<string, string>();
  const rootsChanged = () => {
    const roots = available();
    const shape = rootsKey(roots);
    if (shape === shapeOfRoots) return;
    shapeOfRoots = shape;
    // A root whose folder moved keeps its id and takes a new path: its notes keep their
    // creation times, which are kept per folder path. They are in place before it is listed.
    const moved = roots.filter((root) => (pathsById.get(root.id) ?? root.path) !== root.path);
    const copied = Promise.all(
      moved.map((root) => deps.times.copyFolder(pathsById.get(root.id)!, root.path)),
    );
    pathsById = new Map([...pathsById, ...roots.map((root) => [root.id, root.path] as const)]);
    folders = roots.map((root) => ({
      root,
      store: createVaultStore(deps.storeDeps, root.path, root.id),
    }));
    combine();
    void copied.then(() => session.refresh());
  };
  const combine = () => {
    const all = deps.roots.view().roots;
    combined = combineNoteStores({
      account,
      folders,
      rootLookup: (rootId) => all.find((root) => root.id === rootId) ?? null,
    });
  };

  let unsubscribe = () => {};
  return {
    session,
    editor,
    store: () => combined,
    setAccount(next) {
      if (next === account) return;
      account = next;
      combine();
      void session.refresh();
    },
    start() {
      deps.target?.addEventListener(kFolderRenameEvent, onFolderRename);
      unsubscribe = deps.roots.subscribe(rootsChanged);
      rootsChanged();
    },
    dispose() {
      unsubscribe();
      deps.target?.removeEventListener(kFolderRenameEvent, onFolderRename);
      session.dispose();
    },
  };
}
