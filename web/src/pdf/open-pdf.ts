// Opening a PDF of a folder root for the viewer: its bytes, then its ink. Only the bytes can fail
// the opening; ink that is missing, unreadable or not a list opens as no strokes.

import type { NoteContent } from "../native";
import { userErrorMessage } from "../base/user-error";
import { parseInkFile } from "./ink-file";
import { inkPathFor } from "../base/ink-path";
import type { Stroke } from "./stroke";

export const kOpenPdfAction = "open the PDF";

export interface PdfReadDeps {
  vaultReadBytes(vault: string, path: string): Promise<ArrayBuffer>;
  vaultRead(vault: string, path: string): Promise<NoteContent>;
}

export interface OpenedPdf {
  vault: string;
  relativePath: string;
  inkPath: string;
  bytes: ArrayBuffer;
  /** The last segment of the path. */
  fileName: string;
  strokes: Stroke[];
}

export type OpenPdfResult = { ok: true; pdf: OpenedPdf } | { ok: false; message: string };

export async function readPdfForViewer(
  deps: PdfReadDeps,
  vault: string,
  relativePath: string,
): Promise<OpenPdfResult> {
  let bytes: ArrayBuffer;
  try {
    bytes = await deps.vaultReadBytes(vault, relativePath);
  } catch (error) {
    return { ok: false, message: userErrorMessage(kOpenPdfAction, error) };
  }
  const inkPath = inkPathFor(relativePath);
  let strokes: Stroke[];
  try {
    strokes = parseInkFile((await deps.vaultRead(vault, inkPath)).markdown);
  } catch {
    strokes = [];
  }
  const fileName = relativePath.slice(relativePath.lastIndexOf("/") + 1);
  return { ok: true, pdf: { vault, relativePath, inkPath, bytes, fileName, strokes } };
}
