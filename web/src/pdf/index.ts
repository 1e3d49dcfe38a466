// The PDF viewer's plain side, bound to this page: the opening read and the page's one ink saver.
// Nothing here imports pdf.js; the viewer component loads it on demand.

import { vaultRead, vaultReadBytes, vaultWrite } from "../native";
import { createInkSaver } from "./ink-saver";
import { readPdfForViewer } from "./open-pdf";

export type { OpenedPdf, OpenPdfResult } from "./open-pdf";
export type { Stroke } from "./stroke";
export { isTap, kChromeHideMs } from "./chrome";
export type { PointerMark } from "./chrome";
export { redrawPageInk } from "./draw-stroke";
export type { InkContext } from "./draw-stroke";
export { boxSize, canvasBacking, currentPage, fitScale, pagePill } from "./geometry";
export type { Size } from "./geometry";
export { createWorkerStarter, kOpenFailedLead, loadPdf, pdfAssetUrls } from "./pdf-loader";
export type { PdfLib, StartWorker } from "./pdf-loader";
export { createPdfOpening } from "./pdf-opening";
export type { PdfOpening } from "./pdf-opening";
export { eraseAt, kInkColours, newStroke, pressureFactor } from "./stroke";
export type { InkPoint, InkTool } from "./stroke";
export { isEditableTarget, viewerKeyAction } from "./viewer-keys";
export { initialViewerState, kImmersiveKey, viewerReducer } from "./viewer-state";
export type { ViewerAction } from "./viewer-state";

/** The page's ink saver: one timer for the page, whatever viewer is showing. */
export const inkSaver = createInkSaver({
  write: (vault, path, text) => vaultWrite(vault, path, text, null),
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  warn: (...parts) => console.warn(...parts),
});

/** Writes pending ink at once: before a tab or the window closes. */
export const flushInkSaves = (): Promise<void> => inkSaver.flush();

/** Reads a PDF of a folder root and its ink for the viewer. */
export const openPdfForViewer = (vault: string, relativePath: string) =>
  readPdfForViewer({ vaultRead, vaultReadBytes }, vault, relativePath);
