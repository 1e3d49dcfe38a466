// The window's export, save-as and print commands, bound to the page: the native bridge, the
// document model, the browser's downloads and timers. The menu ids and the page's own shortcuts
// arrive here; the open note, the note store and the online account come from the window.

import { importPipeline, loadDocModel } from "../docmodel";
import { collectExportItems } from "./collector";
import type { ExportFormat, ExportScope } from "./formats";
import { saveAsFormatOf } from "./formats";
import { pdfChoiceName, runExport, type ExportOutcome, type ExportRequest } from "./export-run";
import { printInFrame } from "./pdf-frame";
import { createDocumentPrinter, createPrinter } from "./print";
import { createSaveAs, type SaveAs } from "./save-as";
import type {
  AccountCheck,
  AttachmentSource,
  DocxService,
  ExportNoteStore,
  OpenNoteSource,
  StatusLine,
  ToHtml,
} from "./sources";
import { confirmPrompt, invokeNative, saveFileDialog } from "../native";
import { downloadFile } from "./download";

export interface ExportDialogPreset {
  scope?: ExportScope;
  format?: ExportFormat;
}

/** What the window lends the export paths; the editor, the store and the account fill it in. */
export interface ExportWindow {
  desktop(): boolean;
  note: OpenNoteSource;
  store: ExportNoteStore | null;
  status: StatusLine;
  busy(on: boolean): void;
  account: AccountCheck | null;
  docx: DocxService | null;
  attachments: AttachmentSource | null;
  openDialog(preset?: ExportDialogPreset): void;
}

export interface ExportCommands extends SaveAs {
  print(): Promise<void>;
  /** Runs a menu id of these paths; false for any other id. */
  runMenuCommand(id: string): boolean;
  /** The page's own shortcuts: Ctrl+P, Ctrl+Shift+S, Ctrl+Shift+E. */
  onKeyDown(event: KeyboardEvent): void;
  runDialog(
    request: ExportRequest,
    progress: (label: string, done: number, total: number) => void,
    alive: () => boolean,
    accountToken: string | null,
  ): Promise<ExportOutcome>;
}

// In place rather than through the document model's worker: the worker module is not yet emitted
// as script by the static export, so in the shell it never answers and each print would wait out
// the worker's 30 s bound. One note renders in a few milliseconds on the page's thread.
const toHtml: ToHtml = async (markdown, options) =>
  (await importPipeline()).toHtmlNow(markdown, options);

const timers = {
  setTimeout: (run: () => void, ms: number) => window.setTimeout(run, ms),
  clearTimeout: (handle: unknown) => window.clearTimeout(handle as number),
};

export function createExportCommands(win: ExportWindow): ExportCommands {
  const saveAs = createSaveAs({
    desktop: win.desktop,
    note: win.note,
    invoke: invokeNative,
    saveFileDialog,
    confirmPrompt: (question) => confirmPrompt(question, { kind: "warning" }),
    status: win.status,
    busy: win.busy,
    download: downloadFile,
    toHtml,
  });
  const print = createPrinter({
    desktop: win.desktop,
    note: win.note,
    toHtml,
    document,
    printNative: async () => void (await invokeNative("print_note")),
    printPage: () => window.print(),
    status: win.status,
    ...timers,
  });

  const printNative = async () => void (await invokeNative("print_note"));
  const printDocument = createDocumentPrinter({ document, printNative, ...timers });

  const commands: ExportCommands = {
    ...saveAs,
    print,
    runMenuCommand(id) {
      const format = saveAsFormatOf(id);
      if (format) void saveAs.saveAs(format);
      else if (id === "export-word") void saveAs.quickExport("word");
      else if (id === "export-pdf") void saveAs.quickExport("pdf");
      else if (id === "print") void print();
      else return false;
      return true;
    },
    onKeyDown(event) {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      const key = event.key.toLowerCase();
      if (key === "p" && !event.shiftKey) {
        event.preventDefault();
        void print();
      } else if (key === "s" && event.shiftKey) {
        event.preventDefault();
        void saveAs.saveAs("md");
      } else if (key === "e" && event.shiftKey) {
        event.preventDefault();
        win.openDialog();
      }
    },
    async runDialog(request, progress, alive, accountToken) {
      const model = await loadDocModel();
      return runExport(request, {
        collect: (scope, subfolders) =>
          collectExportItems(scope, subfolders, {
            note: win.note,
            store: win.store,
            fromMarkdown: model.fromMarkdown,
          }),
        download: downloadFile,
        // A frame prints itself in a browser; the shell's webview ignores a page's print().
        printHtml: (html) =>
          win.desktop() ? printDocument(html) : printInFrame(html, { document, ...timers }),
        pdfChoice: pdfChoiceName(navigator.userAgent),
        account: accountToken
          ? { kind: "signed-in", accessToken: accountToken }
          : { kind: "signed-out" },
        docx: win.docx,
        attachmentSource: win.attachments,
        now: () => new Date(),
        progress,
        alive,
        pause: () => new Promise((done) => window.setTimeout(done, 0)),
      });
    },
  };
  return commands;
}
