// The window's folder roots until the roots manager exists: runs the former folder's migration
// at start, connects folders (from the "Add folder…" item, the menu command and handed-over
// files) and keeps the selected root. The notes of the roots are the note list's
// (src/notes/window). The folder list component renders `view` and calls the actions.

import { errorText } from "../native/errors";
import type { FolderRoots } from "./folder-roots";
import type { FolderRoot } from "./registry";

export interface RootsView {
  ready: boolean;
  roots: FolderRoot[];
  /** Null: the account's own notes ("Orvane"). */
  selectedId: string | null;
  /** The text of the last failure, shown until the next action. */
  error: string | null;
}

export interface RootsControllerDeps {
  roots: Pick<FolderRoots, "readRootRegistry" | "connectFolder" | "migrateLegacyVault">;
  pickVaultDialog(): Promise<string | null>;
  desktop: boolean;
}

export interface RootsController {
  view(): RootsView;
  /** The registry as stored now (another window may have changed it); the view follows it. */
  registry(): FolderRoot[];
  subscribe(listener: () => void): () => void;
  start(): Promise<void>;
  /** Connects a folder and selects its root; a failure is shown and raised. */
  addFolder(path: string): Promise<FolderRoot>;
  /** The folder chooser, then `addFolder`; cancelling does nothing, a failure is shown. */
  addFolderByDialog(): Promise<void>;
  select(rootId: string | null): void;
}

export function createRootsController(deps: RootsControllerDeps): RootsController {
  let view: RootsView = { ready: false, roots: [], selectedId: null, error: null };
  const listeners = new Set<() => void>();

  const update = (changes: Partial<RootsView>) => {
    view = { ...view, ...changes };
    for (const listener of listeners) listener();
  };

  const readRoots = (): FolderRoot[] => {
    try {
      return deps.roots.readRootRegistry();
    } catch (error) {
      update({ error: errorText(error) });
      return [];
    }
  };

  const controller: RootsController = {
    view: () => view,
    registry() {
      if (!deps.desktop) return view.roots;
      const roots = readRoots();
      if (JSON.stringify(roots) !== JSON.stringify(view.roots)) update({ roots });
      return roots;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async start() {
      if (!deps.desktop) {
        update({ ready: true });
        return;
      }
      try {
        await deps.roots.migrateLegacyVault();
      } catch (error) {
        update({ error: errorText(error) });
      }
      update({ ready: true, roots: readRoots() });
    },
    async addFolder(path) {
      update({ error: null });
      try {
        const root = await deps.roots.connectFolder(path);
        update({ roots: readRoots() });
        controller.select(root.id);
        return root;
      } catch (error) {
        update({ error: errorText(error) });
        throw error;
      }
    },
    async addFolderByDialog() {
      update({ error: null });
      let path: string | null;
      try {
        path = await deps.pickVaultDialog();
      } catch (error) {
        update({ error: errorText(error) });
        return;
      }
      if (path === null) return;
      await controller.addFolder(path).catch(() => undefined);
    },
    select(rootId) {
      const root = view.roots.find((candidate) => candidate.id === rootId) ?? null;
      update({ selectedId: root?.id ?? null });
    },
  };
  return controller;
}
