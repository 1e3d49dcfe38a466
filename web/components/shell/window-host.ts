// The window's side of the hand-offs: the folder roots are real (registry, folder document ids,
// connecting), and a note opened from a folder shows in the note surface, which answers the menu
// ids and the leave check. Parts that already exist (the PDF viewer, the export paths) hand in
// their own entries; the note list and the layout are not built yet, so the steps that need them
// fail with "Folders unavailable".

import { vaultRead, type FolderRootRef, type ShellHost } from "@/src/native";
import { makeFolderDocId } from "@/src/roots/doc-id";
import type { RootsController } from "@/src/roots/window-roots";
import { kNoteOpenMark, kNoteReadMark } from "../editor/NoteSurface";
import type { OpenedNoteSlot } from "../editor/opened-note";
import type { ExportSurface } from "../export/export-surface";

export const kFoldersUnavailableText = "Folders unavailable";
export const kChooseFolderMenuId = "choose-folder";

const unavailable = async (): Promise<never> => {
  throw new Error(kFoldersUnavailableText);
};

/** Reads a folder note and shows it in the window's note surface. */
export async function openFolderNote(slot: OpenedNoteSlot, root: FolderRootRef, relativePath: string, docId: string): Promise<void> {
  // User Timing: from the open request to the first frame that shows the text (NoteSurface).
  performance.mark(kNoteOpenMark);
  const content = await vaultRead(root.path, relativePath);
  performance.mark(kNoteReadMark);
  await slot.open({ docId, root, path: relativePath, markdown: content.markdown, modified: content.modified });
}

export interface WindowParts {
  slot: OpenedNoteSlot;
  pdf?: Pick<ShellHost, "openPdf" | "runMenuCommand">;
  exports?: Pick<ExportSurface, "commands">;
}

export function windowHost(roots: RootsController, parts: WindowParts): ShellHost {
  const { slot, pdf, exports } = parts;
  return {
    roots: () => roots.registry(),
    currentFolderPath: () => {
      const { roots: list, selectedId } = roots.view();
      return list.find((root) => root.id === selectedId)?.path ?? null;
    },
    confirmLeave: async () => (slot.surface.current ? slot.surface.current.confirmLeave() : true),
    addFolder: (path) => roots.addFolder(path),
    folderDocId: makeFolderDocId,
    selectRoot: (rootId) => roots.select(rootId),
    openWhenListed: () => {},
    openPdf: pdf?.openPdf ?? unavailable,
    loadIntoNoteList: (root, relativePath, docId) => openFolderNote(slot, root, relativePath, docId),
    openNoteInNewTab: (root, relativePath) => openFolderNote(slot, root, relativePath, makeFolderDocId(root.id, relativePath)),
    closeSidebar: () => {},
    runMenuCommand: (id) => {
      if (exports?.commands.runMenuCommand(id)) return;
      if (id === kChooseFolderMenuId) void roots.addFolderByDialog();
      else if (slot.surface.current?.runMenuCommand(id)) return;
      else pdf?.runMenuCommand(id);
    },
    openCapturedNote: (docId) => console.warn("[capture] no note list to open", docId, "in yet"),
  };
}
