// The operations every page note store offers. Folder stores add writing text with an expected
// modification time, renaming, creating and searching; the combined store reaches all of them.

import type { NoteRecord } from "../docmodel";

export interface SearchResult {
  id: string;
  title: string;
  snippet: string;
}

/** Listed records; a folder's listing also carries what the native listing said of the folder. */
export type ListedRecords = NoteRecord[] & {
  unreadable?: string[];
  caseSensitive?: boolean | null;
  rootReadable?: boolean;
};

/** How a listing is asked for. */
export interface ListOptions {
  /**
   * The caller shows no creation time (the window's rows): a folder whose times this page has not
   * read yet answers at once, each note's modification time standing in for its creation time,
   * and the records are brought up to date in place once the times are read, after the rows are
   * drawn. Every other listing waits for the times.
   */
  provisionalTimes?: boolean;
}

export interface NoteStore {
  list(options?: ListOptions): Promise<ListedRecords>;
  /** Null when there is no such note; a read that fails otherwise rejects with its message. */
  get(id: string): Promise<NoteRecord | null>;
  put(record: NoteRecord): Promise<void>;
  remove(id: string): Promise<void>;
  /** Writes the text; with an expected time, fails with "conflict:<ms>" when the note is newer. Answers the new time. */
  writeText?(id: string, text: string, expectedMtime: number | null): Promise<number>;
  /** Answers the new id. */
  rename?(id: string, title: string): Promise<string>;
  create?(text: string): Promise<NoteRecord>;
  search?(query: string): Promise<SearchResult[]>;
}

export type VaultStore = Required<NoteStore>;
