// The main window's side of a capture hand-off. Once the note list has loaded, the window
// subscribes to `orvane4:capture-note-ready` and takes once at once, so a note handed over while
// the window was still starting is not missed; the subscription and that first take are made
// again whenever the window's current folder changes. Each take asks `take_capture_note` (a
// failure counts as no note) and opens what it answers in a new tab.

import type { ListenNative } from "./events";
import type { InvokeNative } from "./invoke";

export const kCapturedNoteMissingText = "Captured note couldn't be found in this folder.";

export interface CaptureTakeHost {
  /** Whether the window's note list has loaded. */
  noteListLoaded(): boolean;
  currentFolderPath(): string | null;
  /** Hears changes of the note list and of the current folder. */
  subscribeNoteList(listener: () => void): () => void;
  /**
   * Reads the note through the window's store, adds it to the list when it is not there and
   * opens it in a new tab; false when it is missing or deleted.
   */
  openCapturedNote(docId: string): Promise<boolean>;
  showStatus(text: string): void;
}

export interface CaptureTakeDeps {
  invoke: InvokeNative;
  listen: ListenNative;
  host: CaptureTakeHost;
  log?: (...items: unknown[]) => void;
}

export interface CaptureTake {
  /** Resolves when the take running now (if any) has finished; for tests. */
  idle(): Promise<void>;
  dispose(): void;
}

export function mountCaptureTake({
  invoke,
  listen,
  host,
  log = console.warn,
}: CaptureTakeDeps): CaptureTake {
  let disposed = false;
  let folder: string | null | undefined;
  let unlisten: (() => void) | null = null;
  let generation = 0;
  let running: Promise<void> = Promise.resolve();

  const takeOnce = async () => {
    let docId: unknown = null;
    try {
      docId = await invoke("take_capture_note");
    } catch (error) {
      log("[capture] could not take the captured note:", error);
    }
    if (typeof docId !== "string" || docId === "" || disposed) return;
    const opened = await host.openCapturedNote(docId).catch(() => false);
    if (!opened) host.showStatus(kCapturedNoteMissingText);
  };

  // Takes run one after another, so two events never open one note twice.
  const take = () => {
    running = running.then(takeOnce);
    return running;
  };

  const resubscribe = async () => {
    const mine = ++generation;
    unlisten?.();
    unlisten = null;
    try {
      const made = await listen("orvane4:capture-note-ready", () => void take());
      if (disposed || mine !== generation) {
        made();
        return;
      }
      unlisten = made;
    } catch (error) {
      log("[shell] could not listen to orvane4:capture-note-ready:", error);
    }
    if (!disposed && mine === generation) void take();
  };

  const check = () => {
    if (disposed || !host.noteListLoaded()) return;
    const now = host.currentFolderPath();
    if (folder !== undefined && now === folder) return;
    folder = now;
    void resubscribe();
  };

  const stop = host.subscribeNoteList(check);
  check();
  return {
    idle: () => running,
    dispose() {
      disposed = true;
      stop();
      unlisten?.();
      unlisten = null;
    },
  };
}
