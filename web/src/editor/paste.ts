// Pasting: plain text when the plain-paste keys armed it, the editor's own paste into a note
// with text, and for an empty note its whole content tidied by the document model's `normalize`
// (HTML read as a tree, never put into the page). An empty note the app made blank is replaced
// by the new note; an empty file the user named keeps its name and gets the text.

export const kPlainPasteArmMs = 500;

export const kPasteTexts = {
  failed: "Couldn't process the paste — check your connection and try again.",
} as const;

export const plainPasteText = (text: string): string => text.replace(/\r\n?/g, "\n");

/** Whether a file name is one the app gave a blank note: "Untitled" or "Untitled-<n>". */
export function isAppBlankName(path: string | null): boolean {
  if (path === null) return true;
  const name = path.slice(path.lastIndexOf("/") + 1);
  const stem = name.includes(".") ? name.slice(0, name.lastIndexOf(".")) : name;
  return /^Untitled(?:-\d+)?$/.test(stem);
}

export interface Clipboard {
  html: string;
  text: string;
}

export interface EmptyNotePasteDeps {
  normalize(text: string, options: { fromHtml?: boolean }): Promise<{ markdown: string }>;
  /** Makes a new note from the text in the current store; it takes the empty note's tab. */
  createNote(markdown: string): Promise<void>;
  /** Removes the empty note (only called for one the app made blank). */
  removeEmptyNote(): Promise<void>;
  /** Puts the text into the open note and saves it (an empty file the user named). */
  fillNote(markdown: string): Promise<void>;
}

export type EmptyPasteOutcome =
  { ok: true; into: "new-note" | "same-file" } | { ok: false; message: string };

/** The empty note at `path` (null: no file yet) gets the clipboard, tidied. */
export async function pasteIntoEmptyNote(
  clipboard: Clipboard,
  path: string | null,
  deps: EmptyNotePasteDeps,
): Promise<EmptyPasteOutcome> {
  let markdown: string;
  try {
    const fromHtml = clipboard.html.trim() !== "";
    markdown = (
      await deps.normalize(fromHtml ? clipboard.html : plainPasteText(clipboard.text), { fromHtml })
    ).markdown;
  } catch {
    return { ok: false, message: kPasteTexts.failed };
  }
  if (!isAppBlankName(path)) {
    await deps.fillNote(markdown);
    return { ok: true, into: "same-file" };
  }
  await deps.createNote(markdown);
  if (path !== null) await deps.removeEmptyNote();
  return { ok: true, into: "new-note" };
}

/** The page-wide plain-paste arm: set by the keys, cleared by a paste or after 500 ms. */
export function createPlainPasteArm(clock: { after(ms: number, action: () => void): () => void }) {
  let armed = false;
  let cancel: (() => void) | null = null;
  return {
    arm() {
      cancel?.();
      armed = true;
      cancel = clock.after(kPlainPasteArmMs, () => {
        armed = false;
        cancel = null;
      });
    },
    /** Whether it was armed; a take clears it. */
    take(): boolean {
      const was = armed;
      armed = false;
      cancel?.();
      cancel = null;
      return was;
    },
    armed: () => armed,
  };
}
