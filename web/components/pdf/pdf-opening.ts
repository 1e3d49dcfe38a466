// The window's PDF entry: opening a PDF of a folder root into the viewer, and the menu commands
// that close it. Ink is flushed before a tab or the window closes.

import type { FolderRootRef } from "@/src/native";
import { flushInkSaves, openPdfForViewer, type OpenedPdf } from "@/src/pdf";

export interface PdfOpening {
  openPdf(root: FolderRootRef, relativePath: string): Promise<void>;
  /** Handles the menu ids that close things; answers whether it did. */
  runMenuCommand(id: string): boolean;
}

export function createPdfOpening(show: (pdf: OpenedPdf | null) => void, fail: (message: string) => void): PdfOpening {
  return {
    async openPdf(root, relativePath) {
      const result = await openPdfForViewer(root.path, relativePath);
      if (!result.ok) {
        fail(result.message);
        return;
      }
      await flushInkSaves();
      show(result.pdf);
    },
    runMenuCommand(id) {
      if (id === "close-tab") {
        void flushInkSaves().then(() => show(null));
        return true;
      }
      if (id === "close-window") {
        // Closing the window itself belongs to the layout; the ink must be on disk first.
        void flushInkSaves();
        return false;
      }
      return false;
    },
  };
}
