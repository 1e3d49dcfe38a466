// A recording stand-in for the folder-root, note-list, editor and layout side of a window.

import type { FolderRootRef, ShellHost } from "../shell-host";

export interface FakeHost extends ShellHost {
  rootList: FolderRootRef[];
  folder: string | null;
  leaveAllowed: boolean;
  addFolderFails: string | null;
  /** Everything the steps asked the window to do, in order. */
  actions: string[];
  listLoaded: boolean;
  listListeners: Set<() => void>;
  /** Notes `openCapturedNote` cannot find. */
  missingNotes: Set<string>;
}

export function fakeHost(
  init: Partial<
    Pick<FakeHost, "rootList" | "folder" | "leaveAllowed" | "addFolderFails" | "listLoaded">
  > = {},
): FakeHost {
  const host: FakeHost = {
    rootList: init.rootList ?? [],
    folder: init.folder ?? null,
    leaveAllowed: init.leaveAllowed ?? true,
    addFolderFails: init.addFolderFails ?? null,
    actions: [],
    roots: () => host.rootList,
    currentFolderPath: () => host.folder,
    async confirmLeave() {
      host.actions.push(`leave? ${host.leaveAllowed ? "yes" : "no"}`);
      return host.leaveAllowed;
    },
    async addFolder(path) {
      host.actions.push(`addFolder ${path}`);
      if (host.addFolderFails) throw new Error(host.addFolderFails);
      const root = { id: `root-${host.rootList.length + 1}`, path };
      host.rootList.push(root);
      return root;
    },
    folderDocId: (rootId, relativePath) => `fr:${rootId}/${relativePath}`,
    selectRoot: (rootId) => void host.actions.push(`selectRoot ${rootId}`),
    openWhenListed: (docId) => void host.actions.push(`openWhenListed ${docId}`),
    async openPdf(root, relativePath, docId) {
      host.actions.push(`openPdf ${root.id} ${relativePath} ${docId}`);
    },
    async loadIntoNoteList(root, relativePath, docId) {
      host.actions.push(`loadIntoNoteList ${root.id} ${relativePath} ${docId}`);
    },
    async openNoteInNewTab(root, relativePath) {
      host.actions.push(`openNoteInNewTab ${root.id} ${relativePath}`);
    },
    closeSidebar: () => void host.actions.push("closeSidebar"),
    runMenuCommand: (id) => void host.actions.push(`menu ${id}`),
    noteListLoaded: () => host.listLoaded,
    subscribeNoteList(listener) {
      host.listListeners.add(listener);
      return () => host.listListeners.delete(listener);
    },
    async openCapturedNote(docId) {
      host.actions.push(`openCapturedNote ${docId}`);
      return !host.missingNotes.has(docId);
    },
    showStatus: (text) => void host.actions.push(`status ${text}`),
    listLoaded: init.listLoaded ?? true,
    listListeners: new Set(),
    missingNotes: new Set(),
  };
  return host;
}
