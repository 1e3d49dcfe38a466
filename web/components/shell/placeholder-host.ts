// The window's side of the hand-offs until the folder roots, the note list and the editor exist:
// no roots are registered, nothing is unsaved, and connecting a folder is not possible yet. The
// parts that already exist (the PDF viewer) hand in their own entries.

import type { ShellHost } from "@/src/native";

export const kFoldersUnavailableText = "Folders unavailable";

const unavailable = async (): Promise<never> => {
  throw new Error(kFoldersUnavailableText);
};

export function placeholderHost(own: Partial<Pick<ShellHost, "openPdf" | "runMenuCommand">> = {}): ShellHost {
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
    openPdf: own.openPdf ?? unavailable,
    loadIntoNoteList: unavailable,
    openNoteInNewTab: unavailable,
    closeSidebar: () => {},
    // Unknown ids are ignored.
    runMenuCommand: own.runMenuCommand ?? (() => {}),
    openCapturedNote: (docId) => console.warn("[capture] no note list to open", docId, "in yet"),
  };
}
