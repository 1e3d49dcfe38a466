// The application shell's capture operation for this page, registered for the capture page:
// captures go to the selected root, and on the desktop only once the roots have settled.

import type { Platform } from "../native";
import { createCaptureOperation } from "../capture/capture-operation";
import { pageCaptureRegistry } from "../capture/capture-registry";
import { createVaultDoc, pageStoreDeps } from "../notes";
import type { NotesController } from "../notes";
import type { RootsController } from "../roots";

/** Registers the operation; the answer takes it back. */
export function registerShellCapture(
  platform: Platform,
  roots: RootsController,
  notes: NotesController,
): () => void {
  return pageCaptureRegistry.register(
    createCaptureOperation({
      ready: () => platform !== "desktop" || roots.view().settled,
      selectedRoot: () => {
        const { roots: list, selectedId } = roots.view();
        return list.find((root) => root.id === selectedId) ?? null;
      },
      createInFolder: (root, text) => createVaultDoc(pageStoreDeps, root.path, text, null, root.id),
      createOwn: async (text) => {
        // Folders that cannot be read leave the capture unsaved rather than in the browser's own notes.
        const unreadable = roots.view().registryError;
        if (unreadable !== null) throw new Error(unreadable);
        return notes.store().createInRoot(null, text);
      },
      addToList: (record) => notes.session.loadIntoNoteList(record.id),
    }),
  );
}
