// The native side's own commands as the pages see them: every name, every argument key with its
// type, and the reply, from the generated command table. `invokeNative`'s types are derived from
// it, so a renamed command or key is a compile error at every caller instead of an "invalid
// args" failure at run time.

import { COMMAND_TABLE, type CommandReplies } from "./commands.generated";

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

/** `vault_read`'s answer for a note too large to pass as JSON: its text comes from `vault_read_text`. */
export interface LargeNote {
  path: string;
  size: number;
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

/**
 * The native commands with their argument keys in the order the native side takes them: the
 * command table (src/lib/commands.json), from which the native rows are generated as well.
 */
export const NATIVE_COMMANDS = COMMAND_TABLE satisfies Readonly<
  Record<string, { readonly args: Readonly<Record<string, ArgKind>> }>
>;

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

export type NativeReply<C extends NativeCommand> = CommandReplies[C];

/** Commands that take no argument may be called without an arguments object. */
export type ArgumentlessCommand = {
  [C in NativeCommand]: keyof SpecArgs<C> extends never ? C : never;
}[NativeCommand];
