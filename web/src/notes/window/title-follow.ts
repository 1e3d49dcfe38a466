// The file name that follows the title: after a save, a note whose file still has its old name
// is renamed after its title once typing rests for 1.2 s. The rename waits for the save of what
// was typed, gives way to a newer title, and is skipped while the rename field is open, while an
// input method composes, or once the window's current folder changed.

import { deriveTitle } from "../../docmodel";
import { parseFolderDocId } from "../../base/doc-id";
import { isPdfFile } from "../../base/file-kinds";
import { fileStemOf, isUntitledStem, titleToFileStem } from "../title-stem";
import { pathOf, type OpenNote, type SessionCore } from "./session-state";

export const kFollowMs = 1200;
const kTitleInput = 2000;

export const titleOfText = (text: string) => deriveTitle(text.slice(0, kTitleInput));

/** Whether a note opened with this text lets its file take the title as its name. */
export function followsTitle(stem: string, text: string): boolean {
  if (isUntitledStem(stem)) return true;
  if (stem === titleToFileStem(titleOfText(text))) return true;
  return stem !== "" && text.startsWith(stem);
}

export interface TitleFollow {
  /** A save of the note wrote this text: its file may follow the title. */
  schedule(note: OpenNote, text: string): void;
  stop(): void;
}

export function createTitleFollow(
  core: SessionCore,
  hooks: {
    /** Saves the open note's pending edit. */
    save(): Promise<boolean>;
    /** The note moved to a new id. */
    moveId(from: string, to: string): void;
  },
): TitleFollow {
  const { deps, state } = core;
  let cancel: (() => void) | null = null;
  const stop = () => {
    cancel?.();
    cancel = null;
  };

  const run = async (note: OpenNote, id: string, title: string, folder: string | null) => {
    const store = deps.store();
    const stillOpen = () => state.current === note && note.id === id;
    if (!store.canRename(id) || deps.editor.renameFieldOpen() || !stillOpen()) return;
    if (folder !== null && deps.currentFolderPath() !== folder) return;
    if (!(await hooks.save()) || !stillOpen()) return;
    // That save wrote newer typing and scheduled a rename of its own: the newer title wins.
    if (cancel !== null) return;
    let newId: string;
    try {
      newId = await store.rename(id, title);
    } catch (error) {
      core.log("[notes] the file could not follow the title:", error);
      return;
    }
    if (!newId || newId === id) {
      note.follow = false;
      if (state.typedTitle?.id === id) state.typedTitle = null;
      return;
    }
    hooks.moveId(id, newId);
    core.mirror.renamed(parseFolderDocId(id)?.rootId ?? null, id, newId);
  };

  return {
    schedule(note, text) {
      const store = deps.store();
      if (!store.canRename(note.id)) return;
      const path = pathOf(note.id) ?? note.id;
      const stem = fileStemOf(path);
      const title = titleOfText(text);
      if (isUntitledStem(stem)) note.follow = true;
      if (title === "" || title === "Untitled" || titleToFileStem(title) === stem) return;
      if (!note.follow || deps.editor.composing() || isPdfFile(path)) return;
      stop();
      const folder = deps.currentFolderPath();
      const id = note.id;
      cancel = deps.clock.after(kFollowMs, () => {
        cancel = null;
        void run(note, id, title, folder);
      });
    },
    stop,
  };
}
