// Generated from src/lib/commands.json by tools/command_table/generate.mjs (--write-ts): edit the
// table, not this file. The native build and the logic suite fail while it is out of date.

import type {
  CanonicalVaultPath,
  GitStatus,
  LargeNote,
  NoteContent,
  SearchHit,
  VaultFileEntry,
  VaultListing,
} from "./commands";

/** Every native command: its argument keys and kinds, how it runs, its reply form and the
 * windows that may call it. */
export const COMMAND_TABLE = {
  save_file: {
    args: {
      path: "string",
      bytes: "array of byte values",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  vault_new: {
    args: {
      vault: "string",
      suggestedTitle: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  convert_to: {
    args: {
      markdown: "string",
      target: "string",
      vault: "optional string",
      path: "optional string",
    },
    runs: "task",
    replyForm: "json",
    windows: "any",
  },
  print_note: {
    args: {},
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  vault_list: {
    args: {
      vault: "string",
    },
    runs: "task",
    replyForm: "json",
    windows: "any",
  },
  vault_read: {
    args: {
      vault: "string",
      path: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  vault_move: {
    args: {
      vault: "string",
      path: "string",
      newPath: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  vault_open: {
    args: {
      vault: "string",
      path: "string",
    },
    runs: "task",
    replyForm: "json",
    windows: "any",
  },
  vault_write: {
    args: {
      vault: "string",
      path: "string",
      markdown: "string",
      expectedMtime: "optional unsigned integer",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  vault_delete: {
    args: {
      vault: "string",
      path: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  vault_rename: {
    args: {
      vault: "string",
      path: "string",
      newTitle: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  vault_search: {
    args: {
      vault: "string",
      query: "string",
    },
    runs: "task",
    replyForm: "json",
    windows: "any",
  },
  vault_reveal: {
    args: {
      vault: "string",
    },
    runs: "task",
    replyForm: "json",
    windows: "any",
  },
  vault_subdirs: {
    args: {
      vault: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  vault_make_dir: {
    args: {
      vault: "string",
      name: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  take_opened_url: {
    args: {},
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  open_quick_note: {
    args: {},
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  take_opened_file: {
    args: {},
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  focus_window_now: {
    args: {},
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  vault_read_bytes: {
    args: {
      vault: "string",
      path: "string",
    },
    runs: "inline",
    replyForm: "bytes",
    windows: "any",
  },
  vault_read_text: {
    args: {
      vault: "string",
      path: "string",
    },
    runs: "task",
    replyForm: "bytes",
    windows: "any",
  },
  vault_export_zip: {
    args: {
      vault: "string",
    },
    runs: "task",
    replyForm: "json",
    windows: "any",
  },
  vault_git_status: {
    args: {
      vault: "string",
    },
    runs: "task",
    replyForm: "json",
    windows: "any",
  },
  vault_watch_stop: {
    args: {
      vault: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  show_capture_note: {
    args: {
      docId: "string",
      vault: "optional string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "capture",
  },
  take_capture_note: {
    args: {},
    runs: "inline",
    replyForm: "json",
    windows: "main",
  },
  vault_import_file: {
    args: {
      vault: "string",
      src: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  vault_watch_start: {
    args: {
      vault: "string",
    },
    runs: "task",
    replyForm: "json",
    windows: "any",
  },
  open_in_new_window: {
    args: {
      path: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  vault_ignored_paths: {
    args: {
      vault: "string",
      paths: "array of strings",
    },
    runs: "task",
    replyForm: "json",
    windows: "any",
  },
  vault_canonical_path: {
    args: {
      vault: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  set_default_md_handler: {
    args: {},
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  set_quick_note_shortcut: {
    args: {
      shortcut: "optional string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  get_quick_note_shortcut: {
    args: {},
    runs: "inline",
    replyForm: "json",
    windows: "any",
  },
  write_clipboard_text: {
    args: {
      text: "string",
    },
    runs: "inline",
    replyForm: "json",
    windows: "main-windows",
  },
} as const;

/** The success value of each command. */
export interface CommandReplies {
  save_file: null;
  vault_new: string;
  convert_to: number[];
  print_note: null;
  vault_list: VaultListing | VaultFileEntry[];
  vault_read: NoteContent | LargeNote;
  vault_move: string;
  vault_open: null;
  vault_write: number;
  vault_delete: null;
  vault_rename: string;
  vault_search: SearchHit[];
  vault_reveal: null;
  vault_subdirs: string[];
  vault_make_dir: string;
  take_opened_url: string | null;
  open_quick_note: null;
  take_opened_file: string | null;
  focus_window_now: null;
  vault_read_bytes: ArrayBuffer;
  vault_read_text: ArrayBuffer;
  vault_export_zip: string;
  vault_git_status: GitStatus;
  vault_watch_stop: null;
  show_capture_note: null;
  take_capture_note: string | null;
  vault_import_file: string;
  vault_watch_start: null;
  open_in_new_window: null;
  vault_ignored_paths: string[];
  vault_canonical_path: CanonicalVaultPath;
  set_default_md_handler: never;
  set_quick_note_shortcut: null;
  get_quick_note_shortcut: string | null;
  write_clipboard_text: null;
}

/** The menu ids the native menu hands to the pages by name (`orvane4:menu`). */
export const MENU_IDS = [
  "check-updates",
  "settings",
  "new-note",
  "duplicate",
  "new-tab",
  "reopen-tab",
  "choose-folder",
  "save",
  "close-tab",
  "close-window",
  "export-word",
  "export-pdf",
  "print",
  "quick-open",
  "find-note",
  "find",
  "insert-table",
  "back",
  "forward",
  "toggle-sidebar",
  "toggle-outline",
  "toggle-source",
  "toggle-dark",
  "shortcuts",
  "help-website",
  "help-support",
  "save-as",
  "set-default-md",
] as const;

/** Any id with one of these is handed on too. */
export const MENU_ID_PREFIXES = ["fmt:", "save-as:"] as const;

/** The menu items' ids under a prefix. */
export const MENU_PREFIXED_IDS = [
  "save-as:md",
  "save-as:txt",
  "save-as:word",
  "save-as:pdf",
  "save-as:html",
  "save-as:json",
  "fmt:h1",
  "fmt:h2",
  "fmt:h3",
  "fmt:p",
  "fmt:bold",
  "fmt:italic",
  "fmt:strike",
  "fmt:code",
  "fmt:link",
  "fmt:bullet",
  "fmt:numbered",
  "fmt:todo",
  "fmt:quote",
  "fmt:divider",
] as const;
