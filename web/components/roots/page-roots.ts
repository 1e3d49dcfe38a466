// The window's folder roots bound to this page: the roots manager over the page's folder-root
// functions and vault client, its batches handed to the window's note session, and the folder
// list's dialogs. The note session is made after the roots (it lists their folders), so it is
// reached through `notes()`.

import {
  confirmPrompt,
  pickVaultDialog,
  vaultGitStatus,
  vaultList,
  vaultReveal,
  watchVault,
  type Platform,
} from "@/src/native";
import type { NotesController } from "@/src/notes/window/notes-controller";
import type { SurfaceEditor } from "@/src/notes/window/surface-editor";
import {
  folderRoots,
  createFolderRootsManager,
  signedOutFolderSync,
  createRootsController,
  type RootsController,
} from "@/src/roots";
import { parseFolderDocId } from "@/src/base/doc-id";

export function createPageRoots(
  platform: Platform,
  notes: () => NotesController<SurfaceEditor> | null,
  confirmLeave: () => Promise<boolean>,
  /** The window's status line: the list's failures are messages that clear themselves. */
  notify: (text: string) => void,
  /** After a disconnect, once the editor let go of the root's open note (the window's tabs). */
  onDisconnected?: (rootId: string) => void,
): RootsController {
  return createRootsController({
    desktop: platform === "desktop",
    makeManager: (desktop, callbacks) =>
      createFolderRootsManager({
        desktop,
        roots: folderRoots,
        vault: { watchVault, vaultGitStatus },
        sync: signedOutFolderSync({
          patchRoot: (id, changes) => folderRoots.patchRoot(id, changes),
        }),
        onSnapshot: callbacks.onSnapshot,
        onBatch: (rootId, path, change) => void notes()?.session.handleBatch(rootId, path, change),
        requestRefresh: () => void notes()?.session.refresh(),
        emit: (event, detail) => void window.dispatchEvent(new CustomEvent(event, { detail })),
      }),
    readRegistry: () => folderRoots.readRootRegistry(),
    pickVaultDialog,
    vault: { vaultList, vaultReveal },
    confirmLeave,
    saveNote: () => notes()?.session.save() ?? Promise.resolve(true),
    confirm: (question) =>
      confirmPrompt(question.text, {
        title: question.title,
        kind: "warning",
        okLabel: question.ok,
        cancelLabel: question.cancel,
      }),
    rootIdOf: (noteId) => parseFolderDocId(noteId)?.rootId ?? null,
    signedIn: () => false,
    notify,
    afterDisconnect: (root) => {
      // The note was saved before the disconnect; its folder is no longer this window's.
      const open = notes()?.session.view().open;
      if (open && parseFolderDocId(open.id)?.rootId === root.id)
        notes()?.session.closeIfOpen(open.id);
      onDisconnected?.(root.id);
    },
  });
}
