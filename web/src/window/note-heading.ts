// What the top bar and the tab bar show of the open note: its folder root, the crumbs (the
// root's name, the note's folders, its title) and each tab's title.

import { parseFolderDocId } from "../base/doc-id";
import type { NotesView } from "../notes";
import type { FolderRoot } from "../roots";

export interface NoteHeading {
  /** The folder root the open note lives in; null for a browser-local note or none open. */
  openRoot: FolderRoot | null;
  crumbs: string[];
  /** A tab's title: the listed note's, else its file name, else its id. */
  titleOf(id: string): string;
}

export function noteHeading(
  view: NotesView,
  rootFor: ((id: string) => FolderRoot | null) | null,
): NoteHeading {
  const open = view.open;
  const openRoot = open && rootFor ? rootFor(open.id) : null;
  const folders =
    open && openRoot
      ? [openRoot.name, ...(parseFolderDocId(open.id)?.path.split("/").slice(0, -1) ?? [])]
      : [];
  return {
    openRoot,
    crumbs: [...folders, open?.title || "Untitled"],
    titleOf: (id) =>
      view.notes.find((note) => note.id === id)?.title ??
      parseFolderDocId(id)?.path.split("/").pop() ??
      id,
  };
}
