// The window's side of the hand-offs: the folder roots are real (registry, folder document ids,
// connecting); the note list, the editor and the layout are not built yet, so nothing is
// unsaved and the steps that need them fail with "Folders unavailable". Parts that already exist
// (the PDF viewer) hand in their own entries.

import type { ShellHost } from "@/src/native";
import { makeFolderDocId } from "@/src/roots/doc-id";
import type { RootsController } from "@/src/roots/window-roots";

export const kFoldersUnavailableText = "Folders unavailable";
export const kChooseFolderMenuId = "choose-folder";

const unavailable = async (): Promise<never> => {
  throw new Error(kFoldersUnavailableText);
};

export function windowHost(
  roots: RootsController,
  own: Partial<Pick<ShellHost, "openPdf" | "runMenuCommand">> = {},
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
    loadIntoNoteList: unavailable,
    openNoteInNewTab: unavailable,
    closeSidebar: () => {},
    runMenuCommand: (id) => {
      if (id === kChooseFolderMenuId) void roots.addFolderByDialog();
      else own.runMenuCommand?.(id);
    },
    openCapturedNote: (docId) => console.warn("[capture] no note list to open", docId, "in yet"),
  };
}
