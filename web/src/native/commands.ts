// The one description of the native side's own commands: every name, every argument key with
// its type, and the reply. `invokeNative`'s types are derived from it, so a renamed command or
// key is a compile error at every caller instead of an "invalid args" failure at run time.

/** Argument types, as the native dispatcher takes them. */
export type ArgKind =
  | "string"
  | "optional string"
  | "optional unsigned integer"
  | "array of strings"
  | "array of byte values";

interface ArgKindValue {
  string: string;
  "optional string": string | null;
  "optional unsigned integer": number | null;
  "array of strings": readonly string[];
  // Plain numbers only: JSON.stringify writes a Uint8Array as {"0":…}, which the native side
  // refuses. `byteArray` (bytes.ts) is the one conversion.
  "array of byte values": readonly number[];
}

// Records the native side answers with (JSON members in the order the native side writes them).

export interface VaultFileEntry {
  path: string;
  title: string;
  modified: number;
  size: number;
  ignored: boolean;
}

export interface VaultListing {
  files: VaultFileEntry[];
  unreadable: string[];
  caseSensitive: boolean | null;
  rootReadable: boolean;
}

export interface NoteContent {
  path: string;
  markdown: string;
  modified: number;
}

export interface SearchHit {
  path: string;
  title: string;
  snippet: string;
}

export interface GitStatus {
  branch: string;
  changed: string[];
}

export interface CanonicalVaultPath {
  path: string;
  comparisonKey: string;
}

export interface RenamePair {
  from: string;
  to: string;
}

export interface VaultChangedEvent {
  vault: string;
  paths: string[];
  renames: RenamePair[];
}

type ArgSpec = Readonly<Record<string, ArgKind>>;

interface CommandSpec<Args extends ArgSpec, Reply> {
  readonly args: Args;
  /** Type-only: the success value. Never read at run time. */
  readonly reply?: Reply;
}

function command<Reply>() {
  return <const Args extends ArgSpec>(args: Args): CommandSpec<Args, Reply> => ({ args });
}

const none = {} as const;

/** The 34 native commands with their argument keys in the order the native side takes them. */
export const NATIVE_COMMANDS = {
  save_file: command<null>()({ path: "string", bytes: "array of byte values" }),
  vault_new: command<string>()({ vault: "string", suggestedTitle: "string" }),
  convert_to: command<number[]>()({
    markdown: "string",
    target: "string",
    vault: "optional string",
    path: "optional string",
  }),
  print_note: command<null>()(none),
  vault_list: command<VaultListing | VaultFileEntry[]>()({ vault: "string" }),
  vault_read: command<NoteContent>()({ vault: "string", path: "string" }),
  vault_move: command<string>()({ vault: "string", path: "string", newPath: "string" }),
  vault_open: command<null>()({ vault: "string", path: "string" }),
  vault_write: command<number>()({
    vault: "string",
    path: "string",
    markdown: "string",
    expectedMtime: "optional unsigned integer",
  }),
  vault_delete: command<null>()({ vault: "string", path: "string" }),
  vault_rename: command<string>()({ vault: "string", path: "string", newTitle: "string" }),
  vault_search: command<SearchHit[]>()({ vault: "string", query: "string" }),
  vault_reveal: command<null>()({ vault: "string" }),
  vault_subdirs: command<string[]>()({ vault: "string" }),
  vault_make_dir: command<string>()({ vault: "string", name: "string" }),
  take_opened_url: command<string | null>()(none),
  open_quick_note: command<null>()(none),
  take_opened_file: command<string | null>()(none),
  focus_window_now: command<null>()(none),
  vault_read_bytes: command<ArrayBuffer>()({ vault: "string", path: "string" }),
  vault_export_zip: command<string>()({ vault: "string" }),
  vault_git_status: command<GitStatus>()({ vault: "string" }),
  vault_watch_stop: command<null>()({ vault: "string" }),
  show_capture_note: command<null>()({ docId: "string", vault: "optional string" }),
  take_capture_note: command<string | null>()(none),
  vault_import_file: command<string>()({ vault: "string", src: "string" }),
  vault_watch_start: command<null>()({ vault: "string" }),
  open_in_new_window: command<null>()({ path: "string" }),
  vault_ignored_paths: command<string[]>()({ vault: "string", paths: "array of strings" }),
  vault_canonical_path: command<CanonicalVaultPath>()({ vault: "string" }),
  set_default_md_handler: command<never>()(none),
  set_quick_note_shortcut: command<null>()({ shortcut: "optional string" }),
  get_quick_note_shortcut: command<string | null>()(none),
  write_clipboard_text: command<null>()({ text: "string" }),
} as const;

type Commands = typeof NATIVE_COMMANDS;
export type NativeCommand = keyof Commands;

type SpecArgs<C extends NativeCommand> = Commands[C]["args"];
type RequiredKeys<A> = { [K in keyof A]: A[K] extends `optional ${string}` ? never : K }[keyof A];
type OptionalKeys<A> = Exclude<keyof A, RequiredKeys<A>>;

/** The arguments object of a command: required keys must be present, optional ones may be. */
export type NativeArgs<C extends NativeCommand> = {
  -readonly [K in RequiredKeys<SpecArgs<C>>]: ArgKindValue[SpecArgs<C>[K] & ArgKind];
} & {
  -readonly [K in OptionalKeys<SpecArgs<C>>]?: ArgKindValue[SpecArgs<C>[K] & ArgKind];
};

export type NativeReply<C extends NativeCommand> = Exclude<Commands[C]["reply"], undefined>;

/** Commands that take no argument may be called without an arguments object. */
export type ArgumentlessCommand = {
  [C in NativeCommand]: keyof SpecArgs<C> extends never ? C : never;
}[NativeCommand];
