// The note this window opened, shared by the window's hand-offs (ShellHost) and the surface that
// shows it. Until the note list and tabs exist, a window shows one note at a time: the last one
// opened (a handed-over file, a file chosen in the folder list).

import type { FolderRootRef } from "@/src/native";
import type { NoteSurfaceHandle } from "./NoteSurface";

export interface OpenedNote {
  docId: string;
  root: FolderRootRef;
  /** The note's path inside its folder. */
  path: string;
  markdown: string;
  /** The file's modification time when it was read. */
  modified: number;
}

export interface OpenedNoteSlot {
  subscribe(listener: () => void): () => void;
  current(): OpenedNote | null;
  /** Shows the note, after the open one's pending save (or the user's consent to drop it). */
  open(note: OpenedNote): Promise<boolean>;
  /** The mounted surface, for menu ids and the leave check. */
  surface: { current: NoteSurfaceHandle | null };
}

export function createOpenedNoteSlot(): OpenedNoteSlot {
  let note: OpenedNote | null = null;
  const listeners = new Set<() => void>();
  const surface: { current: NoteSurfaceHandle | null } = { current: null };
  return {
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    current: () => note,
    async open(next) {
      if (surface.current && !(await surface.current.confirmLeave())) return false;
      note = next;
      for (const listener of listeners) listener();
      return true;
    },
    surface,
  };
}
