// The window's PDF entry: opening a PDF of a folder root into the viewer, closing the viewer,
// and the menu commands that close things. Pending ink is written before the viewer shows
// another PDF, before its tab closes and before the window closes.
//
// Closing the viewer closes the PDF's tab as well: a viewer hidden while its PDF stayed the open
// note left nothing to open it again, since choosing the open note again does nothing.

import type { FolderRootRef } from "../native";
import type { OpenedPdf, OpenPdfResult } from "./open-pdf";

export interface PdfOpeningDeps {
  read(vault: string, relativePath: string): Promise<OpenPdfResult>;
  flush(): Promise<void>;
  /** Shows a PDF in the viewer, or closes the viewer with null. */
  show(pdf: OpenedPdf | null): void;
  /** Shows a failure to the user. */
  fail(message: string): void;
  /** Closes the shown PDF's tab, so that nothing shows it any more. */
  leave(): Promise<void>;
}

export interface PdfOpening {
  openPdf(root: FolderRootRef, relativePath: string): Promise<void>;
  /** The viewer's own close (its button, the last Escape): ink written, viewer and tab closed. */
  close(): Promise<void>;
  /** Acts on the menu ids that close things; answers whether the id is done with. */
  runMenuCommand(id: string): Promise<boolean>;
}

export function createPdfOpening({ read, flush, show, fail, leave }: PdfOpeningDeps): PdfOpening {
  return {
    async openPdf(root, relativePath) {
      const result = await read(root.path, relativePath);
      if (!result.ok) {
        fail(result.message);
        return;
      }
      await flush();
      show(result.pdf);
    },
    async close() {
      await flush();
      show(null);
      await leave();
    },
    async runMenuCommand(id) {
      if (id === "close-tab") {
        await flush();
        show(null);
        return true;
      }
      // Closing the window itself belongs to the layout; the ink is on disk before it acts.
      if (id === "close-window") await flush();
      return false;
    },
  };
}
