// Saving the open note with conflict detection, and the conflict bar's two answers.
//
// Design note. Two rules keep a save from ever being lost or reported as a conflict with
// itself. Saves run one at a time (a second save waits for the first and then writes with the
// time the first answered), and save step 1 clears the pending edit before the write answers;
// while a save of the open note is in flight the refresh leaves the open note alone and looks
// at it again once the save settled, so a listing taken between the write and its answer is
// never compared with the old last-seen time. Every failure puts the pending edit back; the
// text stays in the editor.

import { parseVaultConflict } from "../../base/errors";
import { serialQueue } from "./coalesce";
import type { SessionCore } from "./session-state";
import type { TitleFollow } from "./title-follow";

export interface NoteSaving {
  save(text?: string): Promise<boolean>;
  keepMyVersion(): Promise<void>;
  useDiskVersion(): Promise<void>;
  /** The list shows the open note newer on disk: take the disk's text, or show the bar. */
  checkOpenNote(): Promise<void>;
}

export function createNoteSaving(core: SessionCore, follow: TitleFollow): NoteSaving {
  const { deps, state, publish } = core;
  const { editor } = deps;
  const saves = serialQueue();
  let savesInFlight = 0;
  let recheckAfterSave = false;

  const settled = () => {
    savesInFlight--;
    if (savesInFlight === 0 && recheckAfterSave) {
      recheckAfterSave = false;
      void checkOpenNote();
    }
  };

  const saveNow = async (given?: string): Promise<boolean> => {
    const note = state.current;
    if (!note || state.pending !== note.id) return true;
    state.pending = null;
    const text = given ?? editor.text();
    const id = note.id;
    savesInFlight++;
    try {
      const time = await deps.store().writeText(id, text, note.lastSeen);
      if (state.current === note) {
        note.lastSeen = time;
        note.lastText = text;
      }
      if (state.view.status !== null) publish({ status: null });
      core.mirror.localChange(note.id);
      follow.schedule(note, text);
      return true;
    } catch (error) {
      state.pending ??= note.id;
      if (parseVaultConflict(error) !== null) {
        if (state.current === note) publish({ conflict: true });
      } else {
        core.showError("save", error, id);
      }
      return false;
    } finally {
      settled();
    }
  };

  const checkOpenNote = async () => {
    const note = state.current;
    if (!note || note.lastSeen === null) return;
    if (savesInFlight > 0) {
      recheckAfterSave = true;
      return;
    }
    const entry = state.view.notes.find((candidate) => candidate.id === note.id);
    if (!entry || entry.updatedAt <= note.lastSeen) return;
    if (state.pending !== null || editor.text() !== note.lastText) {
      publish({ conflict: true });
      return;
    }
    const record = await deps
      .store()
      .get(note.id)
      .catch(() => null);
    const untouched =
      state.current === note && state.pending === null && editor.text() === note.lastText;
    if (!record || !untouched) return;
    editor.setText(record.markdown);
    note.lastSeen = record.updatedAt;
    note.lastText = record.markdown;
    publish({ conflict: false });
  };

  return {
    save: (text) => saves(() => saveNow(text)),
    checkOpenNote,

    async useDiskVersion() {
      publish({ conflict: false });
      state.pending = null;
      follow.stop();
      const note = state.current;
      if (!note) return;
      const record = await deps
        .store()
        .get(note.id)
        .catch(() => null);
      if (!record || state.current !== note) return;
      editor.setText(record.markdown);
      note.lastSeen = record.updatedAt;
      note.lastText = record.markdown;
    },

    keepMyVersion: () =>
      saves(async () => {
        const note = state.current;
        if (!note) return;
        publish({ conflict: false });
        const text = editor.text();
        const was = state.pending;
        state.pending = null;
        savesInFlight++;
        try {
          // The user chose this text over the disk's: written without the test.
          const time = await deps.store().writeText(note.id, text, null);
          if (state.current === note) {
            note.lastSeen = time;
            note.lastText = text;
          }
          core.setEntry(note.id, (entry) => ({ ...entry, updatedAt: deps.now() }));
          publish({ status: null });
          core.mirror.localChange(note.id);
        } catch (error) {
          state.pending ??= was ?? note.id;
          if (state.current === note) publish({ conflict: true });
          core.showError("keep your version", error, note.id);
        } finally {
          settled();
        }
      }),
  };
}
