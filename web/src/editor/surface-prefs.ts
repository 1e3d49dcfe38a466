// The note surface's page-level choices: the stored source view, the placeholder of an empty
// note, the find query taken from a selection, which surface shows a file, and the title follow
// of a file the app named.

import { fileKind, type FileKind } from "../base/file-kinds";
import type { KeyValueStorage } from "../base/storage";

export const kSourceViewKey = "orvane4:source-view";

export type KeyValue = Pick<KeyValueStorage, "getItem" | "setItem">;

/** "1" is Markdown source; anything else, or storage that fails, is live preview. */
export function readSourceView(storage: KeyValue | undefined): boolean {
  try {
    return storage?.getItem(kSourceViewKey) === "1";
  } catch {
    return false;
  }
}

export function writeSourceView(storage: KeyValue | undefined, sourceView: boolean): void {
  try {
    storage?.setItem(kSourceViewKey, sourceView ? "1" : "0");
  } catch {
    // Storage failures leave the choice for this page only.
  }
}

export const kModeToasts = { preview: "Live preview", source: "Markdown source" } as const;

export const kPlaceholders = {
  desktopNoFolder: "Start writing — open a folder anytime to keep notes as .md files",
  phone: "Start writing",
  signedIn: "Start writing — synced to your account",
  browser: "Start writing — notes save in this browser",
} as const;

export function placeholderFor(where: {
  platform: "desktop" | "mobile" | "web";
  hasFolderRoot: boolean;
  signedIn: boolean;
}): string {
  if (where.platform === "desktop") return where.hasFolderRoot ? "" : kPlaceholders.desktopNoFolder;
  if (where.platform === "mobile") return kPlaceholders.phone;
  return where.signedIn ? kPlaceholders.signedIn : kPlaceholders.browser;
}

/** A selection of 1 to 199 characters becomes the find query. */
export const findQueryFromSelection = (selected: string): string | null =>
  selected.length >= 1 && selected.length <= 199 ? selected : null;

export type SurfaceChoice = "pdf" | "markdown" | "block";

/** Which surface shows a file: PDF viewer, Markdown editor, or (a note in a browser) the block editor. */
export function surfaceFor(
  path: string,
  where: { nativeShell: boolean; sourceView: boolean },
): SurfaceChoice {
  const kind: FileKind = fileKind(path);
  if (kind === "pdf") return "pdf";
  if (where.nativeShell || where.sourceView || kind !== "note") return "markdown";
  return "block";
}

/** Whether the note opens as Markdown (with live preview) or as a plain source file. */
export const opensAsNote = (path: string): boolean => fileKind(path) === "note";
