// The window's folder roots bound to this page: the roots manager over the page's folder-root
// functions and vault client, its batches handed to the window's note session, and the folder
// list's dialogs. The notes are made first: the roots hand them their batches and saves.

import {
  confirmPrompt,
  pickVaultDialog,
  vaultGitStatus,
  vaultList,
  vaultReveal,
  watchVault,
  type Platform,
} from "../native";
import type { NotesController } from "../notes";
import type { SurfaceEditor } from "../notes";
import { folderRoots } from "../roots";
import { parseFolderDocId } from "../base/doc-id";
import { createFolderRootsManager } from "../roots";
import { signedOutFolderSync } from "../roots";
import { createRootsController, type RootsController } from "../roots";

export interface PageRootsDeps {
  platform: Platform;
  notes: NotesController<SurfaceEditor>;
  confirmLeave(): Promise<boolean>;
  /** The window's status line: the list's failures are messages that clear themselves. */
  notify(text: string): void;
  /** Where the manager's window events go (the page's window). */
  target: EventTarget;
  /** After a disconnect, once the editor let go of the root's open note (the window's tabs). */
  onDisconnected?(rootId: string): void;
}

export function createPageRoots(deps: PageRootsDeps): RootsController {
  const { session } = deps.notes;
  return createRootsController({
    desktop: deps.platform === "desktop",
    makeManager: (desktop, callbacks) =>
      createFolderRootsManager({
        desktop,
        roots: folderRoots,
        vault: { watchVault, vaultGitStatus },
        sync: signedOutFolderSync({
          patchRoot: (id, changes) => folderRoots.patchRoot(id, changes),
        }),
        onSnapshot: callbacks.onSnapshot,
        onBatch: (rootId, path, change) => void session.handleBatch(rootId, path, change),
        requestRefresh: () => void session.refresh(),
        emit: (event, detail) => void deps.target.dispatchEvent(new CustomEvent(event, { detail })),
      }),
    readRegistry: () => folderRoots.readRootRegistry(),
    pickVaultDialog,
    vault: { vaultList, vaultReveal },
    confirmLeave: deps.confirmLeave,
    saveNote: () => session.save(),
    confirm: (question) =>
      confirmPrompt(question.text, {
        title: question.title,
        kind: "warning",
        okLabel: question.ok,
        cancelLabel: question.cancel,
      }),
    rootIdOf: (noteId) => parseFolderDocId(noteId)?.rootId ?? null,
    signedIn: () => false,
    notify: deps.notify,
    afterDisconnect: (root) => {
      // The note was saved before the disconnect; its folder is no longer this window's.
      const open = session.view().open;
      if (open && parseFolderDocId(open.id)?.rootId === root.id) session.closeIfOpen(open.id);
      deps.onDisconnected?.(root.id);
    },
  });
}
