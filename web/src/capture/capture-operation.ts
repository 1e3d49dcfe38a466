// The application shell's capture operation: the one way a quick capture becomes a note. Every
// window's shell registers one (`capture-registry.ts`); the capture page asks the one of the
// shell running hidden in its own window.
//
// A capture made before the window's roots are loaded could go to the wrong store (the
// browser-local notes, where the main window never looks), so on the desktop the operation
// answers "not-ready" until the roots are loaded and the selected root is settled; the page
// asks again.

import type { NoteRecord } from "../docmodel";
import { errorText } from "../base/errors";
import { userErrorMessage } from "../base/user-error";
import type { FolderRoot } from "../roots";

export type CaptureFailure = "empty" | "editor-not-ready" | "not-ready" | "store-failed";

export type CaptureAnswer =
  { ok: true; docId: string } | { ok: false; reason: CaptureFailure; detail?: string };

export interface CaptureOptions {
  /** Where the note goes among the account's notes; folder roots take it at their top level. */
  placement?: string;
  /** Whether the capture may start an AI run on the note; the capture page passes false. */
  trigger: boolean;
}

export type CaptureOperation = (text: string, options: CaptureOptions) => Promise<CaptureAnswer>;

export interface CaptureOperationDeps {
  /** False while the roots (and the account's state) are still settling. */
  ready(): boolean;
  /** The root captured notes go to; null for the account's or the browser's own notes. */
  selectedRoot(): FolderRoot | null;
  /** Creates the note at the top level of the root's folder, named after its first line. */
  createInFolder(root: FolderRoot, text: string): Promise<NoteRecord>;
  /** Creates the note in the account's notes when signed in, else in the browser-local ones. */
  createOwn(text: string): Promise<NoteRecord>;
  /** Adds the note to the window's note list. */
  addToList(record: NoteRecord): Promise<void>;
  /** Flushes the note's store when it can be flushed (the account's); failures are ignored. */
  flush?(record: NoteRecord): Promise<void>;
  log?: (...items: unknown[]) => void;
}

/** The text as it is saved: trailing white space and leading line feeds removed. */
export function shapeCaptureText(text: string): string {
  return text.replace(/\s+$/u, "").replace(/^[\r\n]+/, "");
}

export function createCaptureOperation(deps: CaptureOperationDeps): CaptureOperation {
  const log = deps.log ?? console.warn;
  return async (text) => {
    const shaped = shapeCaptureText(text);
    if (shaped === "") return { ok: false, reason: "empty" };
    if (!deps.ready()) return { ok: false, reason: "not-ready" };
    const root = deps.selectedRoot();
    let record: NoteRecord;
    try {
      record = root ? await deps.createInFolder(root, shaped) : await deps.createOwn(shaped);
    } catch (error) {
      return {
        ok: false,
        reason: "store-failed",
        detail: userErrorMessage("sync your notes", error, log),
      };
    }
    // The note exists now: a list that cannot take it is the window's own trouble, and an answer
    // of failure would only make the user save a second copy.
    try {
      await deps.addToList(record);
    } catch (error) {
      log("[capture] the captured note is not in this window's list yet:", errorText(error));
    }
    await deps.flush?.(record).catch(() => undefined);
    return { ok: true, docId: record.id };
  };
}
