// What the export, save-as and print paths need from the rest of the window. The editor, the
// note store, the status line and the online account fill these in; the paths themselves only
// use the interfaces, so they run in Node under test.

import type { BlockDocument, NoteRecord } from "../docmodel";
import type { FolderNoteLocation } from "./names";

/** The note open in the editor. */
export interface OpenNote {
  /** The store's id; null for a note the store does not hold yet. */
  id: string | null;
  title: string;
  /** Where the note lives when it is a file of a folder root. */
  location: FolderNoteLocation | null;
}

export interface OpenNoteSource {
  /** The open note, or null when the editor shows none. */
  openNote(): OpenNote | null;
  /** The editor's current text, unsaved edits included; empty without an open note. */
  currentText(): string;
  /** Writes the open note's pending edits before an export reads the store. */
  flushPendingSave(): Promise<void>;
  focusEditor(): void;
}

/** The notes the export dialog can collect. */
export interface ExportNoteStore {
  /** Every note the store keeps, deleted ones included (the collector leaves them out). */
  listNotes(): Promise<NoteRecord[]>;
  /** Folder names from the top of the tree down to the note; empty at the top. */
  folderOf(noteId: string): string[];
  /** Notes of the folder scope: the open note's folder and, optionally, its subfolders. */
  inFolderOf?(noteId: string, subfolders: boolean): Set<string>;
}

export interface StatusAction {
  label: string;
  run(): void;
}

/** The one-line status under the editor. */
export interface StatusLine {
  /** Replaces the line; it clears itself after `holdMs`. */
  show(text: string, options?: { holdMs?: number; action?: StatusAction; after?: string }): void;
  clear(): void;
}

/** A browser download of bytes under a name, with a type. */
export type Download = (name: string, type: string, data: Blob | Uint8Array | string) => void;

/** Markdown to sanitised HTML (the document model's `toHtml`). */
export type ToHtml = (markdown: string, options: { breaks?: boolean }) => Promise<string>;

/** What the collector gives per note. */
export interface ExportItem {
  id: string;
  title: string;
  doc: BlockDocument;
  folder: string[];
  createdAt: number;
  updatedAt: number;
}

/** One attachment's bytes as received, or why there are none. */
export type AttachmentFetch =
  { ok: true; name: string; bytes: Uint8Array } | { ok: false; error: string };

/** The online service's attachment files; absent where attachments cannot be fetched. */
export interface AttachmentSource {
  fetch(attachmentId: string): Promise<AttachmentFetch>;
}

/** The online account as the export dialog sees it. */
export type AccountState =
  { kind: "unconfigured" } | { kind: "signed-out" } | { kind: "signed-in"; accessToken: string };

export interface AccountCheck {
  check(): Promise<AccountState>;
}

/** The service's Word conversion: the file's bytes and the warnings it reported. */
export interface DocxService {
  convert(
    doc: BlockDocument,
    title: string,
    accessToken: string,
  ): Promise<{ bytes: Uint8Array; warnings: string[] }>;
}
