// The window's side of the hand-offs until the folder roots, the note list and the editor exist:
// no roots are registered, nothing is unsaved, and connecting a folder is not possible yet.

import type { ShellHost } from "@/src/native";

export const kFoldersUnavailableText = "Folders unavailable";

const unavailable = async (): Promise<never> => {
  throw new Error(kFoldersUnavailableText);
};

export function placeholderHost(): ShellHost {
  return {
    roots: () => [],
    currentFolderPath: () => null,
    confirmLeave: async () => true,
    addFolder: unavailable,
    folderDocId: () => {
      throw new Error(kFoldersUnavailableText);
    },
    selectRoot: () => {},
    openWhenListed: () => {},
    openPdf: unavailable,
    loadIntoNoteList: unavailable,
    openNoteInNewTab: unavailable,
    closeSidebar: () => {},
    // No menu command is known yet; unknown ids are ignored.
    runMenuCommand: () => {},
    openCapturedNote: (docId) => console.warn("[capture] no note list to open", docId, "in yet"),
  };
}
