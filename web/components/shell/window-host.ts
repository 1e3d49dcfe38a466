// The window's side of the hand-offs: the folder roots are real (registry, folder document ids,
// connecting); the note list, the editor and the layout are not built yet, so nothing is
// unsaved and the steps that need them fail with "Folders unavailable". Parts that already exist
// (the PDF viewer) hand in their own entries.

import type { ShellHost } from "@/src/native";
import { makeFolderDocId } from "@/src/roots/doc-id";
import type { RootsController } from "@/src/roots/window-roots";
import type { ExportSurface } from "../export/export-surface";

export const kFoldersUnavailableText = "Folders unavailable";
export const kChooseFolderMenuId = "choose-folder";

const unavailable = async (): Promise<never> => {
  throw new Error(kFoldersUnavailableText);
};

export function windowHost(
  roots: RootsController,
  own: Partial<Pick<ShellHost, "openPdf" | "runMenuCommand">> = {},
  exports?: Pick<ExportSurface, "commands" | "openHandedNote">,
): ShellHost {
  return {
    roots: () => roots.registry(),
    currentFolderPath: () => {
      const { roots: list, selectedId } = roots.view();
      return list.find((root) => root.id === selectedId)?.path ?? null;
    },
    confirmLeave: async () => true,
    addFolder: (path) => roots.addFolder(path),
    folderDocId: makeFolderDocId,
    selectRoot: (rootId) => roots.select(rootId),
    openWhenListed: () => {},
    openPdf: own.openPdf ?? unavailable,
    // Until the note list joins, a handed-over note becomes the open note of the export paths.
    loadIntoNoteList: exports ? (root, relativePath, docId) => exports.openHandedNote(root, relativePath, docId) : unavailable,
    openNoteInNewTab: unavailable,
    closeSidebar: () => {},
    runMenuCommand: (id) => {
      if (exports?.commands.runMenuCommand(id)) return;
      if (id === kChooseFolderMenuId) void roots.addFolderByDialog();
      else own.runMenuCommand?.(id);
    },
    openCapturedNote: (docId) => console.warn("[capture] no note list to open", docId, "in yet"),
  };
}
