// The session's note list: one refresh at a time over every store (one more waits), the list
// replaced only when its signature changed, the title typed ahead of a rename kept, the note
// waiting to be opened once it is listed, and a note read into the list ahead of a refresh.

import type { NoteRecord } from "../../docmodel";
import { kNoteNotFoundText } from "../combined-store";
import { coalesce } from "./coalesce";
import type { SessionCore } from "./session-state";

export const kRefreshMarks = {
  batch: "orvane:notes-batch",
  start: "orvane:notes-refresh-start",
  listed: "orvane:notes-listed",
  replaced: "orvane:notes-replaced",
  done: "orvane:notes-refreshed",
} as const;

/**
 * Whether two lists show the same: the same ids in the same order, each with the same title and
 * modification time. Compared in place, so a large folder's refresh builds no text of its list.
 */
function showsSame(a: readonly NoteRecord[], b: readonly NoteRecord[]): boolean {
  if (a.length !== b.length) return false;
  for (let k = 0; k < a.length; k++) {
    const x = a[k]!;
    const y = b[k]!;
    if (x !== y && (x.id !== y.id || x.title !== y.title || x.updatedAt !== y.updatedAt))
      return false;
  }
  return true;
}

export interface NoteList {
  refresh(): Promise<void>;
  openWhenListed(id: string): void;
  loadIntoNoteList(id: string): Promise<void>;
}

export function createNoteList(
  core: SessionCore,
  hooks: {
    /** Opens a note that was waiting for the list. */
    open(id: string): Promise<boolean>;
    /** The list was replaced: the open note may be newer on disk. */
    listed(): Promise<void>;
  },
): NoteList {
  const { deps, state, publish, mark } = core;
  // The list last published from a refresh, and the store's records it was made from.
  let shown: readonly NoteRecord[] | null = null;
  let lastListed: readonly NoteRecord[] | null = null;

  const openWaitingIfListed = () => {
    const id = state.waiting;
    if (id === null || !state.view.notes.some((note) => note.id === id)) return;
    state.waiting = null;
    publish({ status: null });
    void hooks.open(id);
  };

  const withTypedTitle = (notes: NoteRecord[]): NoteRecord[] => {
    const typed = state.typedTitle;
    if (typed === null || state.current?.id !== typed.id) return notes;
    const at = notes.findIndex((note) => note.id === typed.id);
    if (at < 0 || notes[at]!.title === typed.title) return notes;
    const shown = notes.slice();
    shown[at] = { ...notes[at]!, title: typed.title };
    return shown;
  };

  const refresh = coalesce(async () => {
    let notes: NoteRecord[];
    mark(kRefreshMarks.start);
    try {
      // The list shows no creation times: its rows need not wait for them.
      notes = await deps.store().list({ provisionalTimes: true });
    } catch (error) {
      core.log("[notes] the note list could not be refreshed:", error);
      return;
    }
    if (state.disposed) return;
    mark(kRefreshMarks.listed);
    if (!state.view.loaded) publish({ loaded: true });
    // The very records of the last refresh, in order, show what it showed: no need to compare.
    const before = lastListed;
    const same =
      notes === before ||
      (before !== null &&
        notes.length === before.length &&
        notes.every((note, k) => note === before[k]));
    lastListed = notes;
    if (!same) notes = withTypedTitle(notes);
    if (shown !== null && (same || showsSame(notes, shown))) {
      openWaitingIfListed();
      mark(kRefreshMarks.done);
      return;
    }
    shown = notes;
    publish({ notes });
    mark(kRefreshMarks.replaced);
    openWaitingIfListed();
    await hooks.listed();
    mark(kRefreshMarks.done);
  });

  return {
    refresh,
    openWhenListed(id) {
      state.waiting = id;
      openWaitingIfListed();
    },
    async loadIntoNoteList(id) {
      const record = await deps.store().get(id);
      if (!record) throw new Error(kNoteNotFoundText);
      if (!state.view.notes.some((note) => note.id === id))
        publish({ notes: [{ ...record, markdown: "" }, ...state.view.notes] });
      if (!state.view.loaded) publish({ loaded: true });
      openWaitingIfListed();
    },
  };
}
