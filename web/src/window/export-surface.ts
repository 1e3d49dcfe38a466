// The export paths of one window: the commands, the status line they report to, and the export
// dialog's open state. The open note comes in as a join (the note surface's); until the note
// store and the online account join there is no store and no account: without an open note Save
// As offers an empty "Untitled" note, the quick exports say there is nothing to export, and the
// dialog finds nothing in its scope.

import type { ExportRequest } from "../export/export-run";
import type { OpenNoteSource } from "../export/sources";
import type { StatusLineStore } from "./status-line";
import {
  createExportCommands,
  type ExportCommands,
  type ExportDialogPreset,
  type ExportWindow,
} from "../export/export-commands";
import { createListeners } from "../base/store";

const kNoOpenNote: OpenNoteSource = {
  openNote: () => null,
  currentText: () => "",
  flushPendingSave: async () => {},
  focusEditor: () => {},
};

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
}

export function createExportSurface(
  desktop: () => boolean,
  /** The window's status line, which the export paths report to. */
  status: StatusLineStore,
  joins: Partial<Pick<ExportWindow, "note" | "store" | "account" | "docx" | "attachments">> = {},
): ExportSurface {
  let dialog: DialogState = { open: false };
  let busy = false;
  const listeners = createListeners();
  const changed = () => {
    listeners.notify();
  };
  const win: ExportWindow = {
    desktop,
    note: joins.note ?? kNoOpenNote,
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
      return listeners.add(listener);
    },
    run: (request: ExportRequest, progress, alive, token) =>
      commands.runDialog(request, progress, alive, token),
  };
}
