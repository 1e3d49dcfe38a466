// The fake bridge's answers for a main window that is handed one note of a folder at start: the
// opened-file take, the folder's canonical path, the note's read (after the identity file's
// miss), saves, a listing, the watcher and git status.

import type { PageOptions } from "./browser";

type Answers = NonNullable<PageOptions["answers"]>;

export interface OpenedFolderNote {
  folder: string;
  file: string;
  markdown: string;
  /** What the folder lists; none by default. */
  listed?: unknown[];
}

export function openedFolderNoteAnswers({
  folder,
  file,
  markdown,
  listed = [],
}: OpenedFolderNote): Answers {
  return {
    take_opened_file: [{ value: `${folder}/${file}` }, { value: null }],
    vault_canonical_path: { value: { path: folder, comparisonKey: folder } },
    vault_read: [
      { error: "No such file or directory (os error 2)" },
      { value: { path: file, markdown, modified: 1000 } },
    ],
    vault_write: { value: 2000 },
    vault_list: {
      value: { files: listed, unreadable: [], caseSensitive: true, rootReadable: true },
    },
    vault_watch_start: { value: null },
    vault_git_status: { value: { branch: "", changed: [] } },
    "plugin:event|listen": { value: 1 },
    "plugin:window|is_focused": { value: true },
  };
}
