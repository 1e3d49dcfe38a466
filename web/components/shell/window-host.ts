// The window's side of the hand-offs: the folder roots (registry, folder document ids,
// connecting) and the notes (the list, the open note). The layout's tabs and sidebar are not
// built yet: a note opens in the window's one pane and the sidebar stays.

import type { ShellHost } from "@/src/native";
import { makeFolderDocId } from "@/src/roots/doc-id";
import type { RootsController } from "@/src/roots/window-roots";
import type { NotesController } from "@/src/notes/window/notes-controller";

export const kChooseFolderMenuId = "choose-folder";
export const kSaveMenuId = "save";

export function windowHost(roots: RootsController, notes: NotesController): ShellHost {
  const { session } = notes;
  return {
    roots: () => roots.registry(),
    currentFolderPath: () => {
      const open = session.view().open;
      const rootOfOpen = open ? notes.store().rootFor(open.id) : null;
      if (rootOfOpen) return rootOfOpen.path;
      const { roots: list, selectedId } = roots.view();
      return list.find((root) => root.id === selectedId)?.path ?? null;
    },
    // The open note is saved before another one opens; a failed save keeps the window on it.
    confirmLeave: () => session.save(),
    addFolder: (path) => roots.addFolder(path),
    folderDocId: makeFolderDocId,
    selectRoot: (rootId) => roots.select(rootId),
    openWhenListed: (docId) => session.openWhenListed(docId),
    openPdf: async (_root, _relativePath, docId) => {
      await session.open(docId);
    },
    loadIntoNoteList: (_root, _relativePath, docId) => session.loadIntoNoteList(docId),
    openNoteInNewTab: async (root, relativePath) => {
      await session.open(makeFolderDocId(root.id, relativePath));
    },
    closeSidebar: () => {},
    runMenuCommand: (id) => {
      if (id === kChooseFolderMenuId) void roots.addFolderByDialog();
      if (id === kSaveMenuId) void session.save();
    },
    openCapturedNote: (docId) => {
      session.openWhenListed(docId);
      void session.refresh();
    },
  };
}
