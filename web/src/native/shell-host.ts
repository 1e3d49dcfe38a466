import type { CaptureTakeHost } from "./capture-take";

// What the hand-off steps need from the rest of the window: the folder roots, the note list, the
// editor and the layout. The folder-root, note-store and layout code fill these in.

/** A registered folder root as these steps see it. */
export interface FolderRootRef {
  id: string;
  /** The `vault` text of the root (the canonical path answered when it was connected). */
  path: string;
}

export interface RootsView {
  /** The window's registered folder roots, in display order. */
  roots(): readonly FolderRootRef[];
}

/** Opening a file handed over from outside the window. */
export interface OutsideFileHost extends RootsView {
  /** The editor's leave check: saves the open note or gets consent to drop it; false to stay. */
  confirmLeave(): Promise<boolean>;
  /** Connects a folder as a new root; its failure ends the opening. */
  addFolder(path: string): Promise<FolderRootRef>;
  /** The folder document id of a note of a root. */
  folderDocId(rootId: string, relativePath: string): string;
  /** Makes the root the window's current folder. */
  selectRoot(rootId: string): void;
  /** The next refresh of the note list opens this note once the list holds it. */
  openWhenListed(docId: string): void;
  /** Makes a PDF the active document, in its own tab, in the PDF viewer. */
  openPdf(root: FolderRootRef, relativePath: string, docId: string): Promise<void>;
  /** Reads the note through the root's store into the note list, which then counts as loaded. */
  loadIntoNoteList(root: FolderRootRef, relativePath: string, docId: string): Promise<void>;
  closeSidebar(): void;
}

/** Handling a file-open request among windows. */
export interface OpenRequestHost extends RootsView {
  /** The folder of the active note's root, else of the selected root; null when there is none. */
  currentFolderPath(): string | null;
  openNoteInNewTab(root: FolderRootRef, relativePath: string): Promise<void>;
  closeSidebar(): void;
}

/** Everything the mounted application shell hands to the native session. */
export interface ShellHost extends OutsideFileHost, OpenRequestHost, CaptureTakeHost {
  /** A menu id, delivered only while this window has the focus. */
  runMenuCommand(id: string): void;
}
