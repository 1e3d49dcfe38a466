"use client";

// A PDF of a folder root in the viewer: ink changes go to the page's ink saver under the PDF's
// ink path, and a pending save is written at once when the viewer closes or shows another PDF.

import { useCallback, useEffect } from "react";
import { flushInkSaves, inkSaver, type OpenedPdf, type Stroke } from "@/src/pdf";
import { PdfViewer } from "./PdfViewer";

export function OpenedPdfView({ pdf, onClose }: { pdf: OpenedPdf; onClose(): void }) {
  const { vault, inkPath } = pdf;
  const onSave = useCallback(
    (strokes: Stroke[]) => inkSaver.save({ vault, path: inkPath }, strokes),
    [vault, inkPath],
  );
  useEffect(
    () => () => {
      void flushInkSaves();
    },
    [pdf],
  );
  const close = useCallback(() => {
    void flushInkSaves();
    onClose();
  }, [onClose]);
  return (
    <PdfViewer
      bytes={pdf.bytes}
      fileName={pdf.fileName}
      strokes={pdf.strokes}
      onSave={onSave}
      onClose={close}
    />
  );
}
