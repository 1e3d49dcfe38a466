// The vault client: the only page code that sends vault commands. Each wrapper sends exactly its
// keys and hands the outcome on unchanged; native failures reach the caller as their message
// string, with nothing added and nothing retried.

import type { Unlisten } from "../../bridge/src/bridge-api";
import type {
  CanonicalVaultPath,
  GitStatus,
  NoteContent,
  SearchHit,
  VaultChangedEvent,
  VaultFileEntry,
  VaultListing,
} from "./commands";
import type { ListenNative } from "./events";
import { noteFromTextBytes } from "./note-bytes";
import type { InvokeNative } from "./invoke";
import type { Platform } from "./platform";

export const kFoldersDesktopOnlyText = "Folders are available on desktop";

/**
 * The files of a listing. The listing's other fields ride on the list itself, hidden from walks
 * and copies; they are absent when the native side answered a plain list.
 */
export type VaultFiles = VaultFileEntry[] & Partial<Omit<VaultListing, "files">>;

/** Ends a watch; never fails. */
export type StopWatching = () => Promise<void>;

export interface VaultClientDeps {
  invoke: InvokeNative;
  listen: ListenNative;
  platform: () => Platform;
}

export interface VaultClient {
  vaultList(vault: string): Promise<VaultFiles>;
  vaultRead(vault: string, path: string): Promise<NoteContent>;
  /** The file's raw bytes (a PDF), not text. */
  vaultReadBytes(vault: string, path: string): Promise<ArrayBuffer>;
  vaultWrite(
    vault: string,
    path: string,
    markdown: string,
    expectedMtime?: number | null,
  ): Promise<number>;
  vaultNew(vault: string, suggestedTitle: string): Promise<string>;
  vaultRename(vault: string, path: string, newTitle: string): Promise<string>;
  vaultDelete(vault: string, path: string): Promise<void>;
  vaultSearch(vault: string, query: string): Promise<SearchHit[]>;
  vaultMove(vault: string, path: string, newPath: string): Promise<string>;
  vaultCanonicalPath(vault: string): Promise<CanonicalVaultPath>;
  vaultOpen(vault: string, path: string): Promise<void>;
  vaultReveal(vault: string): Promise<void>;
  vaultGitStatus(vault: string): Promise<GitStatus>;
  vaultIgnoredPaths(vault: string, paths: readonly string[]): Promise<string[]>;
  watchVault(vault: string, onChange: (change: VaultChangedEvent) => void): Promise<StopWatching>;
}

function filesOf(answer: VaultListing | VaultFileEntry[]): VaultFiles {
  if (Array.isArray(answer)) return answer;
  const files: VaultFiles = answer.files;
  const hidden = (value: unknown): PropertyDescriptor => ({
    value,
    enumerable: false,
    writable: true,
    configurable: true,
  });
  Object.defineProperties(files, {
    unreadable: hidden(answer.unreadable),
    caseSensitive: hidden(answer.caseSensitive),
    rootReadable: hidden(answer.rootReadable),
  });
  return files;
}

const stopNothing: StopWatching = async () => {};

export function createVaultClient({ invoke, listen, platform }: VaultClientDeps): VaultClient {
  const onDesktop = () => platform() === "desktop";
  const desktopOnly = () => {
    if (!onDesktop()) throw new Error(kFoldersDesktopOnlyText);
  };

  return {
    async vaultList(vault) {
      return filesOf(await invoke("vault_list", { vault }));
    },
    async vaultRead(vault, path) {
      const answer = await invoke("vault_read", { vault, path });
      if ("markdown" in answer) return answer;
      // Too large for JSON: the text comes as bytes, decoded a slice per task.
      return noteFromTextBytes(path, await invoke("vault_read_text", { vault, path }));
    },
    vaultReadBytes: (vault, path) => invoke("vault_read_bytes", { vault, path }),
    // The key is always sent: null is what tells the native side to skip the conflict test.
    vaultWrite: (vault, path, markdown, expectedMtime) =>
      invoke("vault_write", { vault, path, markdown, expectedMtime: expectedMtime ?? null }),
    vaultNew: (vault, suggestedTitle) => invoke("vault_new", { vault, suggestedTitle }),
    vaultRename: (vault, path, newTitle) => invoke("vault_rename", { vault, path, newTitle }),
    async vaultDelete(vault, path) {
      await invoke("vault_delete", { vault, path });
    },
    vaultSearch: (vault, query) => invoke("vault_search", { vault, query }),
    async vaultMove(vault, path, newPath) {
      desktopOnly();
      return invoke("vault_move", { vault, path, newPath });
    },
    async vaultCanonicalPath(vault) {
      desktopOnly();
      return invoke("vault_canonical_path", { vault });
    },
    async vaultOpen(vault, path) {
      desktopOnly();
      await invoke("vault_open", { vault, path });
    },
    async vaultReveal(vault) {
      desktopOnly();
      await invoke("vault_reveal", { vault });
    },
    async vaultGitStatus(vault) {
      if (!onDesktop()) return { branch: "", changed: [] };
      return invoke("vault_git_status", { vault });
    },
    async vaultIgnoredPaths(vault, paths) {
      if (!onDesktop()) return [];
      return invoke("vault_ignored_paths", { vault, paths });
    },
    async watchVault(vault, onChange) {
      if (!onDesktop()) return stopNothing;
      // Subscribe before starting, so no batch sent right after the start is lost. A failed
      // subscription is the one failure the caller hears of.
      const unlisten: Unlisten = await listen("vault:changed", (event) => {
        const change = event.payload;
        if (change && change.vault === vault) onChange(change);
      });
      try {
        await invoke("vault_watch_start", { vault });
      } catch {
        unlisten();
        return stopNothing;
      }
      let stopped = false;
      return async () => {
        if (stopped) return;
        stopped = true;
        unlisten();
        try {
          await invoke("vault_watch_stop", { vault });
        } catch {
          // The watch is gone from this page either way; the native use count is its concern.
        }
      };
    },
  };
}
