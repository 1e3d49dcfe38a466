// The window's side of the hand-offs: the folder roots are real (registry, folder document ids,
// connecting); the note list, the editor and the layout are not built yet, so nothing is
// unsaved and the steps that need them fail with "Folders unavailable".

import type { ShellHost } from "@/src/native";
import { makeFolderDocId } from "@/src/roots/doc-id";
import type { RootsController } from "../roots/roots-controller";
import type { ExportCommands } from "../export/export-commands";

export const kFoldersUnavailableText = "Folders unavailable";
export const kChooseFolderMenuId = "choose-folder";

const unavailable = async (): Promise<never> => {
  throw new Error(kFoldersUnavailableText);
};

export function windowHost(roots: RootsController, exports?: Pick<ExportCommands, "runMenuCommand">): ShellHost {
  return {
    roots: () => roots.view().roots,
    currentFolderPath: () => {
      const { roots: list, selectedId } = roots.view();
      return list.find((root) => root.id === selectedId)?.path ?? null;
    },
    confirmLeave: async () => true,
    addFolder: (path) => roots.addFolder(path),
    folderDocId: makeFolderDocId,
    selectRoot: (rootId) => roots.select(rootId),
    openWhenListed: () => {},
    openPdf: unavailable,
    loadIntoNoteList: unavailable,
    openNoteInNewTab: unavailable,
    closeSidebar: () => {},
    runMenuCommand: (id) => {
      if (exports?.runMenuCommand(id)) return;
      if (id === kChooseFolderMenuId) void roots.addFolderByDialog();
    },
    openCapturedNote: (docId) => console.warn("[capture] no note list to open", docId, "in yet"),
  };
}
