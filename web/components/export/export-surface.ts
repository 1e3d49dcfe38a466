// The export paths of one window: the commands, the status line they report to, and the export
// dialog's open state. Until the editor, the note store and the online account join, the open
// note is the note file handed to the window (see handed-note.ts), and there is no store and no
// account: without a handed note Save As offers an empty "Untitled" note, the quick exports say
// there is nothing to export, and the dialog finds nothing in its scope.

import type { ExportRequest } from "@/src/export/export-run";
import { vaultRead, type FolderRootRef } from "@/src/native";
import { createHandedNoteSource } from "./handed-note";
import { createStatusLine, type StatusLineStore } from "@/src/ui/status-line";
import { createExportCommands, type ExportCommands, type ExportDialogPreset, type ExportWindow } from "./export-commands";


export interface DialogState {
  open: boolean;
  preset?: ExportDialogPreset;
}

export interface ExportSurface {
  commands: ExportCommands;
  status: StatusLineStore;
  window: ExportWindow;
  dialog(): DialogState;
  busy(): boolean;
  closeDialog(): void;
  subscribe(listener: () => void): () => void;
  run: ExportCommands["runDialog"];
  /** Makes a note file handed to the window the open note. */
  openHandedNote(root: FolderRootRef, relativePath: string, docId: string): Promise<void>;
}

export function createExportSurface(desktop: () => boolean, joins: Partial<Pick<ExportWindow, "note" | "store" | "account" | "docx" | "attachments">> = {}): ExportSurface {
  const status = createStatusLine({
    setTimeout: (run, ms) => window.setTimeout(run, ms),
    clearTimeout: (handle) => window.clearTimeout(handle as number),
  });
  let dialog: DialogState = { open: false };
  let busy = false;
  const listeners = new Set<() => void>();
  const changed = () => {
    for (const listener of Array.from(listeners)) listener();
  };
  const handed = createHandedNoteSource(vaultRead);
  const win: ExportWindow = {
    desktop,
    note: joins.note ?? handed,
    store: joins.store ?? null,
    status,
    busy: (on) => {
      busy = on;
      changed();
    },
    account: joins.account ?? null,
    docx: joins.docx ?? null,
    attachments: joins.attachments ?? null,
    openDialog: (preset) => {
      dialog = { open: true, preset };
      changed();
    },
  };
  const commands = createExportCommands(win);
  return {
    commands,
    status,
    window: win,
    dialog: () => dialog,
    busy: () => busy,
    closeDialog: () => {
      dialog = { open: false };
      changed();
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    run: (request: ExportRequest, progress, alive, token) => commands.runDialog(request, progress, alive, token),
    openHandedNote: (root, relativePath, docId) => handed.open(root, relativePath, docId),
  };
}
