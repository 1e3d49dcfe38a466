// What the window's note logic needs from the page, as interfaces: the editor, the window's
// events, the folder mirror. The page binds them to the note surface, `window` and (until the
// account sync exists) no-op mirror hooks; tests pass their own.

export interface EditorPort {
  /** The editor's current text. */
  text(): string;
  /** Replaces the editor's text (a note opened or reloaded); no input follows from it. */
  setText(text: string): void;
  /** Whether an input method is composing a character. */
  composing(): boolean;
  /** Whether the in-place rename field of the open note is open. */
  renameFieldOpen(): boolean;
}

export interface FolderRenameDetail {
  rootId: string;
  from: string;
  to: string;
}

export const kFolderRenameEvent = "orvane:folder-rename";

export interface WindowEventsPort {
  /** Sends `orvane:folder-rename` to this window; its listener moves tabs, pending edit and open note. */
  emitFolderRename(detail: FolderRenameDetail): void;
}

/** What the folder mirror hears of local changes. */
export interface FolderMirrorHooks {
  localChange(id: string): void;
  renamed(rootId: string | null, from: string, to: string): void;
  deleted(id: string): void;
  filesChanged(rootId: string): void;
}

export const noMirror: FolderMirrorHooks = {
  localChange() {},
  renamed() {},
  deleted() {},
  filesChanged() {},
};
