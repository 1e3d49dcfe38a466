// The formats a note can leave in: the six of "Save As" and the six of the export dialog.

export type SaveAsFormat = "md" | "txt" | "word" | "pdf" | "html" | "json";

export interface SaveAsSpec {
  extension: string;
  filterName: string;
  /** Type of the browser download; Word and PDF are not downloaded. */
  mime: string | null;
}

export const SAVE_AS_FORMATS: Readonly<Record<SaveAsFormat, SaveAsSpec>> = {
  md: { extension: "md", filterName: "Markdown", mime: "text/markdown;charset=utf-8" },
  txt: { extension: "txt", filterName: "Plain Text", mime: "text/plain;charset=utf-8" },
  word: { extension: "docx", filterName: "Word Document", mime: null },
  pdf: { extension: "pdf", filterName: "PDF", mime: null },
  html: { extension: "html", filterName: "HTML", mime: "text/html;charset=utf-8" },
  json: { extension: "json", filterName: "JSON", mime: "application/json;charset=utf-8" },
};

export const kSaveAsPrefix = "save-as:";

export function saveAsFormatOf(menuId: string): SaveAsFormat | null {
  if (!menuId.startsWith(kSaveAsPrefix)) return null;
  const format = menuId.slice(kSaveAsPrefix.length);
  return Object.hasOwn(SAVE_AS_FORMATS, format) ? (format as SaveAsFormat) : null;
}

export type QuickExportFormat = "word" | "pdf" | "md";

export const QUICK_EXPORT_FORMATS: Readonly<
  Record<QuickExportFormat, { extension: string; filterName: string }>
> = {
  word: { extension: "docx", filterName: "Word document" },
  pdf: { extension: "pdf", filterName: "PDF" },
  md: { extension: "md", filterName: "Markdown" },
};

export type ExportFormat = "markdown" | "word" | "pdf" | "html" | "json" | "obsidian";

export interface ExportFormatSpec {
  id: ExportFormat;
  label: string;
  extension: string;
  mime: string;
}

/** In the order the dialog lists them. */
export const EXPORT_FORMATS: readonly ExportFormatSpec[] = [
  { id: "markdown", label: "Markdown (.md)", extension: "md", mime: "text/markdown;charset=utf-8" },
  {
    id: "word",
    label: "Word (.docx)",
    extension: "docx",
    mime: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  },
  { id: "pdf", label: "PDF", extension: "pdf", mime: "application/pdf" },
  { id: "html", label: "HTML", extension: "html", mime: "text/html;charset=utf-8" },
  { id: "json", label: "JSON (blocks)", extension: "json", mime: "application/json;charset=utf-8" },
  { id: "obsidian", label: "Obsidian vault (.zip)", extension: "zip", mime: "application/zip" },
];

export function exportFormat(id: ExportFormat): ExportFormatSpec {
  return EXPORT_FORMATS.find((format) => format.id === id)!;
}

export type ExportScope = "note" | "folder" | "everything";

export const EXPORT_SCOPES: Readonly<Record<ExportScope, string>> = {
  note: "This note",
  folder: "This folder (and subfolders)",
  everything: "Everything",
};
