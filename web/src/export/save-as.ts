// "Save As" in six formats and the quick exports to Word, PDF and Markdown. In the desktop shell
// the native save dialog picks the path and `save_file` writes the bytes (Word and PDF come from
// `convert_to`); in a browser the same commands download files.
//
// The dialog confirms an overwrite only of the name it answers. When ".md" is appended to a
// typed "notes", "notes.md" was never confirmed, so it is probed and the user asked before it is
// replaced: a file answers "not a folder" to the probe, and only a missing-file failure means
// the name is free.
//
// A conversion names the note's folder root and path, so the converter embeds images of that
// folder (and nothing from anywhere else). Its failures are worded as what they are: the note
// could not be converted. Read as a generic failure, the converter's "file not found" would say
// the note had been removed on another device.

import { deriveTitle } from "../docmodel";
import { type InvokeNative, byteArray, type SaveDialogOptions } from "../native";
import { errorText, isMissingFileError } from "../base/errors";
import { kUserErrorTag, userErrorMessage } from "../base/user-error";
import {
  QUICK_EXPORT_FORMATS,
  SAVE_AS_FORMATS,
  type QuickExportFormat,
  type SaveAsFormat,
} from "./formats";
import { baseName, defaultSavePath, withExtension } from "./names";
import { escapeHtml } from "./html-escape";
import type { Download, OpenNoteSource, StatusLine, ToHtml } from "./sources";
import { kActionHoldMs, kStatusHoldMs } from "../base/status-hold";

export const kSaveAsTexts = {
  dialogTitle: "Save As",
  saved: "Saved.",
  nothingToExport: "Nothing to export yet — start writing.",
  notAvailableHere: "Word and PDF aren't available here.",
  exportMarkdown: "Export Markdown",
  notAvailableAfter: "— it opens in Word, Pages, or any converter.",
  replaceQuestion: (name: string) => `“${name}” already exists. Replace it?`,
  saveAction: "save",
  exportAction: "export",
  conversionFailed: (action: string, target: "word" | "pdf") =>
    `Couldn't ${action} — this note couldn't be converted to ${target === "word" ? "Word" : "PDF"}.`,
} as const;

/** A failure of `convert_to`, kept apart from the writing's own failures. */
class ConversionFailure extends Error {
  constructor(
    readonly target: "word" | "pdf",
    readonly failure: unknown,
  ) {
    super(errorText(failure));
  }
}

export interface SaveAsDeps {
  desktop: () => boolean;
  note: OpenNoteSource;
  invoke: InvokeNative;
  saveFileDialog(options: SaveDialogOptions): Promise<string | null>;
  confirmPrompt(question: string): Promise<boolean>;
  status: StatusLine;
  busy(on: boolean): void;
  download: Download;
  toHtml: ToHtml;
}

export interface SaveAs {
  saveAs(format: SaveAsFormat): Promise<void>;
  quickExport(format: QuickExportFormat): Promise<void>;
}

const encoder = new TextEncoder();

function lastName(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] ?? path;
}

/** The page of "Save As" HTML: a title line, then the note rendered with line breaks kept. */
export async function saveAsHtmlPage(markdown: string, toHtml: ToHtml): Promise<string> {
  const head = `<!doctype html><meta charset="utf-8"><title>${escapeHtml(baseName(markdown))}</title>`;
  return `${head}\n${await toHtml(markdown, { breaks: true })}\n`;
}

export function createSaveAs(deps: SaveAsDeps): SaveAs {
  const { note, invoke, status } = deps;

  const location = () => note.openNote()?.location ?? null;

  const showHint = () =>
    status.show(kSaveAsTexts.notAvailableHere, {
      holdMs: kActionHoldMs,
      action: { label: kSaveAsTexts.exportMarkdown, run: () => void api.quickExport("md") },
      after: kSaveAsTexts.notAvailableAfter,
    });

  // The converter answers the bytes as an array of numbers already: passed on as they came.
  const converted = async (markdown: string, target: "word" | "pdf"): Promise<number[]> => {
    const where = location();
    let reply: unknown;
    try {
      reply = await invoke("convert_to", {
        markdown,
        target,
        ...(where ? { vault: where.folder, path: where.relativePath } : {}),
      });
    } catch (error) {
      throw new ConversionFailure(target, error);
    }
    return Array.isArray(reply) ? reply : byteArray(new Uint8Array(reply as ArrayLike<number>));
  };

  const failureText = (action: string, error: unknown) => {
    if (!(error instanceof ConversionFailure)) return userErrorMessage(action, error);
    console.warn(kUserErrorTag, action, error.failure);
    return kSaveAsTexts.conversionFailed(action, error.target);
  };

  async function contentBytes(format: SaveAsFormat, markdown: string): Promise<number[]> {
    switch (format) {
      case "md":
      case "txt":
        return byteArray(encoder.encode(markdown));
      case "word":
      case "pdf":
        return converted(markdown, format);
      case "html":
        return byteArray(encoder.encode(await saveAsHtmlPage(markdown, deps.toHtml)));
      case "json": {
        const title = deriveTitle(markdown.slice(0, 2000));
        return byteArray(encoder.encode(JSON.stringify({ title, markdown }, null, 2)));
      }
    }
  }

  /** Whether `path`, which the dialog never confirmed, may be written: free, or the user says yes. */
  async function mayReplace(path: string): Promise<boolean> {
    try {
      await invoke("vault_canonical_path", { vault: path });
    } catch (error) {
      if (isMissingFileError(error)) return true;
    }
    return deps.confirmPrompt(kSaveAsTexts.replaceQuestion(lastName(path)));
  }

  async function write(
    path: string,
    bytes: () => Promise<number[]>,
    action: string,
  ): Promise<void> {
    deps.busy(true);
    try {
      await invoke("save_file", { path, bytes: await bytes() });
      status.show(kSaveAsTexts.saved, { holdMs: kStatusHoldMs });
    } catch (error) {
      status.show(failureText(action, error), { holdMs: kStatusHoldMs });
    } finally {
      deps.busy(false);
    }
  }

  const api: SaveAs = {
    async saveAs(format) {
      status.clear();
      const markdown = note.currentText();
      const entry = SAVE_AS_FORMATS[format];
      if (!deps.desktop()) {
        if (!entry.mime) return showHint();
        try {
          const name = `${baseName(markdown)}.${entry.extension}`;
          const text =
            format === "html"
              ? await saveAsHtmlPage(markdown, deps.toHtml)
              : format === "json"
                ? JSON.stringify({ title: deriveTitle(markdown.slice(0, 2000)), markdown }, null, 2)
                : markdown;
          deps.download(name, entry.mime, text);
        } catch (error) {
          status.show(userErrorMessage(kSaveAsTexts.saveAction, error), { holdMs: kStatusHoldMs });
        }
        return;
      }
      let chosen: string | null;
      try {
        chosen = await deps.saveFileDialog({
          title: kSaveAsTexts.dialogTitle,
          defaultPath: defaultSavePath(markdown, entry.extension, location()),
          filters: [{ name: entry.filterName, extensions: [entry.extension] }],
        });
      } catch (error) {
        status.show(userErrorMessage(kSaveAsTexts.saveAction, error), { holdMs: kStatusHoldMs });
        return;
      }
      if (!chosen) return;
      const path = withExtension(chosen, entry.extension);
      try {
        if (path !== chosen && !(await mayReplace(path))) return;
      } catch (error) {
        status.show(userErrorMessage(kSaveAsTexts.saveAction, error), { holdMs: kStatusHoldMs });
        return;
      }
      await write(path, () => contentBytes(format, markdown), kSaveAsTexts.saveAction);
    },

    async quickExport(format) {
      status.clear();
      const markdown = note.currentText();
      const entry = QUICK_EXPORT_FORMATS[format];
      if (!deps.desktop()) {
        if (format !== "md") return showHint();
        if (markdown.trim() === "")
          return status.show(kSaveAsTexts.nothingToExport, { holdMs: kStatusHoldMs });
        deps.download(`${baseName(markdown)}.md`, SAVE_AS_FORMATS.md.mime!, markdown);
        return;
      }
      if (markdown.trim() === "")
        return status.show(kSaveAsTexts.nothingToExport, { holdMs: kStatusHoldMs });
      let path: string | null;
      try {
        path = await deps.saveFileDialog({
          defaultPath: defaultSavePath(markdown, entry.extension, location()),
          filters: [{ name: entry.filterName, extensions: [entry.extension] }],
        });
      } catch (error) {
        status.show(userErrorMessage(kSaveAsTexts.exportAction, error), { holdMs: kStatusHoldMs });
        return;
      }
      if (!path) return;
      const bytes = () =>
        format === "md"
          ? Promise.resolve(byteArray(encoder.encode(markdown)))
          : converted(markdown, format);
      await write(path, bytes, kSaveAsTexts.exportAction);
    },
  };
  return api;
}
