// Saving ink: every change hands over the whole stroke list; the write waits until the strokes
// have been still for 600 ms, so a burst of strokes makes one write. There is one timer for the
// page. A pending write is never dropped: closing the viewer, replacing its document or closing
// the window flushes it at once, and a save for another PDF first writes the pending one.

import { serializeInk } from "./ink-file";
import type { Stroke } from "./stroke";

export const kInkSaveDelayMs = 600;
export const kInkWriteFailedText = "[pdf] could not save the ink file";

/** Where an ink file goes: the PDF's folder root and the ink path inside it. */
export interface InkTarget {
  vault: string;
  path: string;
}

export interface InkSaverDeps {
  /** `vault_write` with `expectedMtime` null: the ink file is created or replaced without a test. */
  write(vault: string, path: string, text: string): Promise<unknown>;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  warn(...parts: unknown[]): void;
}

export interface InkSaver {
  save(target: InkTarget, strokes: readonly Stroke[]): void;
  /** Writes the pending list now; resolves when every write started so far has ended. */
  flush(): Promise<void>;
}

const sameTarget = (a: InkTarget, b: InkTarget) => a.vault === b.vault && a.path === b.path;

export function createInkSaver(deps: InkSaverDeps): InkSaver {
  let pending: { target: InkTarget; text: string } | null = null;
  let timer: unknown = null;
  const writes = new Set<Promise<void>>();

  const writeNow = () => {
    if (timer !== null) deps.clearTimeout(timer);
    timer = null;
    const job = pending;
    pending = null;
    if (!job) return;
    // A failed write stays quiet for the user (the strokes stay on screen) but is logged.
    const write = deps
      .write(job.target.vault, job.target.path, job.text)
      .then(
        () => undefined,
        (error: unknown) => deps.warn(kInkWriteFailedText, job.target.path, error),
      )
      .finally(() => writes.delete(write));
    writes.add(write);
  };

  return {
    save(target, strokes) {
      if (pending && !sameTarget(pending.target, target)) writeNow();
      // The text is taken now: the list may be changed in place after this call.
      pending = { target: { ...target }, text: serializeInk(strokes) };
      if (timer !== null) deps.clearTimeout(timer);
      timer = deps.setTimeout(writeNow, kInkSaveDelayMs);
    },
    async flush() {
      writeNow();
      await Promise.all([...writes]);
    },
  };
}
