// The note surface behind the editor interface of the window's note logic. The session puts a
// note's text in (`setText`: a note opened, or the disk's version taken); the pane renders the
// surface with that text under a new key, and until the surface says it loaded it, the loaded
// text is the editor's text (the editor still shows the note before). After that the text is
// read from the surface itself. The key is the load's, not the note's id: a note whose file is
// renamed (the title follow, an outside rename) stays loaded with its typing. A focus asked
// for while a load is on its way (a new note whose surface is not even mounted yet) is given
// once the surface shows that load.

import type { EditorPort } from "./ports";
import { createListeners } from "../../base/store";

/** User Timing marks of opening a note: the request, and the first frame that shows its text. */
export const kNoteOpenMark = "orvane:note-open";

/** What the session needs of the mounted note surface (its handle has these and more). */
export interface SurfaceHandle {
  text(): string;
  composing(): boolean;
  confirmLeave(): Promise<boolean>;
  runMenuCommand(id: string): boolean;
  focus(): void;
}

export interface SurfaceLoad {
  text: string;
  /** The surface's note key: a new one for every load. */
  key: string;
}

export interface SurfaceEditor extends EditorPort {
  subscribe(listener: () => void): () => void;
  /** The text the surface is to show, and its key. */
  load(): SurfaceLoad;
  /** The mounted surface (null when it unmounts). */
  attach(handle: SurfaceHandle | null): void;
  /** The surface shows the text of the load with this key. */
  loaded(key: string): void;
  /** The surface's leave check (saves, asks on a failed or stuck save); `fallback` without one. */
  confirmLeave(fallback: () => Promise<boolean>): Promise<boolean>;
  /** Hands a menu id to the surface; false when none is mounted or the id is not its. */
  runMenuCommand(id: string): boolean;
  focus(): void;
}

export function createSurfaceEditor(): SurfaceEditor {
  let loads = 0;
  let current: SurfaceLoad = { text: "", key: "load-0" };
  let loading = false;
  let handle: SurfaceHandle | null = null;
  let focusOnLoad = false;
  const listeners = createListeners();
  return {
    text: () => (loading || !handle ? current.text : handle.text()),
    setText(text) {
      current = { text, key: `load-${++loads}` };
      loading = true;
      listeners.notify();
    },
    composing: () => handle?.composing() ?? false,
    renameFieldOpen: () => false,
    subscribe(listener) {
      return listeners.add(listener);
    },
    load: () => current,
    attach(next) {
      handle = next;
    },
    loaded(key) {
      if (key !== current.key) return;
      loading = false;
      if (focusOnLoad) {
        focusOnLoad = false;
        handle?.focus();
      }
    },
    confirmLeave: (fallback) => (handle ? handle.confirmLeave() : fallback()),
    runMenuCommand: (id) => handle?.runMenuCommand(id) ?? false,
    focus() {
      if (loading || !handle) focusOnLoad = loading;
      else handle.focus();
    },
  };
}
