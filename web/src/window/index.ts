// The window's composition, for the layout: `createWindow` and what the views read beside it.

export {
  createWindow,
  kFirstWindowView,
  kNoNotes,
  kNoRoots,
  type OrvaneWindow,
  type ShownPdf,
  type WindowDeps,
  type WindowFrame,
  type WindowPage,
  type WindowView,
} from "./create-window";
export { browserPage } from "./browser-page";
export * from "./app-state";
export { previewOf } from "./note-preview";
export * from "./routes";
export type { StatusLineStore, StatusView } from "./status-line";
export type { DialogState, ExportSurface } from "./export-surface";
export { noteHeading, type NoteHeading } from "./note-heading";
export { kNoSyncStatus } from "./account-sync";
export type { AccountSync, AccountStores } from "./account-sync";
export type { EditLease, NoteSyncBars, NoteSyncBarsView } from "./note-sync-bars";
