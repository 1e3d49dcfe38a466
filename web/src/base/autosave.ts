// The editor's share of saving, as a plain module over a clock and a save target: every edit
// marks the note dirty and (re)starts a 400 ms wait; saves run one at a time, each with the text
// of its moment, so an edit made while a save is running is saved after it. Typing that never
// pauses for 400 ms is still saved every 2 s: the first unsaved edit starts a wait that later
// edits do not restart, so a crash never takes more than that. Loading a note is not an edit.
// The leave check runs the pending save at once and asks before dropping changes.

export type SaveOutcome = { ok: true } | { ok: false; message: string | null };

/** Where the text goes: a store's text write, or a record update. */
export interface SaveTarget {
  save(text: string): Promise<SaveOutcome>;
}

export interface AutosaveClock {
  /** Runs `action` once after `ms`; the answer cancels it. */
  after(ms: number, action: () => void): () => void;
}

export const kAutosaveDelayMs = 400;
/** The longest an edit waits while changes keep coming. */
export const kAutosaveMaxWaitMs = 2000;
export const kLeaveStuckMs = 5000;
export const kLeaveTexts = {
  question: "This note couldn't be saved. Leave anyway and discard the unsaved changes?",
  saved: "Saved",
} as const;

export interface AutosaveDeps {
  clock: AutosaveClock;
  target: SaveTarget;
  /** A save that failed, with the store's message (null when the store shows its own). */
  onFailed?(message: string | null): void;
  /** A save that succeeded, with the text now on record. */
  onSaved?(text: string): void;
  delayMs?: number;
  maxWaitMs?: number;
}

export interface Autosave {
  /** The text the page put into the editor itself (opening a note): not an edit. */
  load(text: string): void;
  /**
   * An edit by the user: the note is dirty until this text is saved. A function is read only
   * when the text is needed (a save, a leave check), so a keystroke in a long note costs no copy.
   */
  edit(text: string | (() => string)): void;
  /** Runs the pending save now; answers the outcome of the last save it ran. */
  flush(): Promise<SaveOutcome>;
  dirty(): boolean;
  /** Stops the wait; nothing more is saved. */
  dispose(): void;
}

export function createAutosave(deps: AutosaveDeps): Autosave {
  const delay = deps.delayMs ?? kAutosaveDelayMs;
  const maxWait = deps.maxWaitMs ?? kAutosaveMaxWaitMs;
  let currentText = "";
  let readCurrent: (() => string) | null = null;
  let saved = "";
  const current = () => {
    if (readCurrent) {
      currentText = readCurrent();
      readCurrent = null;
    }
    return currentText;
  };
  let cancelWait: (() => void) | null = null;
  // The wait that edits do not restart; it runs from the first edit after a save started.
  let cancelMaxWait: (() => void) | null = null;
  let running: Promise<SaveOutcome> | null = null;
  let disposed = false;

  const stopWait = () => {
    cancelWait?.();
    cancelWait = null;
    cancelMaxWait?.();
    cancelMaxWait = null;
  };

  const saveOnce = async (): Promise<SaveOutcome> => {
    const text = current();
    let outcome: SaveOutcome;
    try {
      outcome = await deps.target.save(text);
    } catch (error) {
      outcome = { ok: false, message: error instanceof Error ? error.message : String(error) };
    }
    if (outcome.ok) {
      saved = text;
      deps.onSaved?.(text);
    } else deps.onFailed?.(outcome.message);
    return outcome;
  };

  const flush = async (): Promise<SaveOutcome> => {
    stopWait();
    // One save at a time: wait for the running one, then save what is newer than it.
    while (running) await running.catch(() => undefined);
    if (current() === saved || disposed) return { ok: true };
    running = saveOnce();
    try {
      return await running;
    } finally {
      running = null;
    }
  };

  return {
    load(text) {
      stopWait();
      readCurrent = null;
      currentText = saved = text;
    },
    edit(text) {
      if (disposed) return;
      if (typeof text === "string") {
        currentText = text;
        readCurrent = null;
      } else readCurrent = text;
      cancelWait?.();
      cancelWait = null;
      if (typeof text === "string" && text === saved && !running) {
        stopWait();
        return;
      }
      cancelWait = deps.clock.after(delay, () => {
        cancelWait = null;
        void flush();
      });
      cancelMaxWait ??= deps.clock.after(maxWait, () => {
        cancelMaxWait = null;
        void flush();
      });
    },
    flush,
    dirty: () => current() !== saved,
    dispose() {
      disposed = true;
      stopWait();
    },
  };
}

export interface LeaveCheckDeps {
  autosave: Pick<Autosave, "flush" | "dirty">;
  clock: AutosaveClock;
  /** The native yes/no question; true to leave. */
  ask(question: string): Promise<boolean>;
  stuckMs?: number;
}

/** Saves before leaving; a failed save, or one stuck for 5 s, asks whether to leave anyway. */
export async function confirmLeave(deps: LeaveCheckDeps): Promise<boolean> {
  // Not dirty still waits: a save may be running for the last edit.
  const outcome = await withStuckLimit(deps);
  if (outcome !== "stuck" && outcome.ok && !deps.autosave.dirty()) return true;
  return deps.ask(kLeaveTexts.question);
}

function withStuckLimit(deps: LeaveCheckDeps): Promise<SaveOutcome | "stuck"> {
  return new Promise((resolve) => {
    const cancel = deps.clock.after(deps.stuckMs ?? kLeaveStuckMs, () => resolve("stuck"));
    void deps.autosave.flush().then((outcome) => {
      cancel();
      resolve(outcome);
    });
  });
}

/**
 * A tab with no note yet: the first save creates the note from the text, later saves write
 * into it. However fast the keys come, one note is made.
 */
export function createOnFirstSave(
  create: (
    text: string,
  ) => Promise<{ ok: true; target: SaveTarget } | { ok: false; message: string | null }>,
): SaveTarget & { created(): boolean } {
  let made: Promise<
    { ok: true; target: SaveTarget } | { ok: false; message: string | null }
  > | null = null;
  let createdWith: string | null = null;
  return {
    created: () => createdWith !== null,
    async save(text) {
      if (!made) {
        made = create(text).then((answer) => {
          if (!answer.ok) made = null;
          else createdWith = text;
          return answer;
        });
        const answer = await made;
        return answer.ok ? { ok: true } : { ok: false, message: answer.message };
      }
      const answer = await made;
      if (!answer.ok) return this.save(text);
      return answer.target.save(text);
    },
  };
}
