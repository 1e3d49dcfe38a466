// Folders in memory behind a fake of the native bridge: the real vault client sends its commands
// to it, and it answers `vault_canonical_path`, `vault_read`, `vault_write` and `vault_list` the
// way the native side does (same failure texts), so the folder-root code runs over the same
// client it uses in a window. Folders can be moved, copied and removed between calls, and a read
// can be made to fail.

import type { OrvaneBridge } from "../../../bridge/src/bridge-api";
import {
  createInvokeNative,
  createListenNative,
  createVaultClient,
  type VaultClient,
} from "../../native";

export interface MemoryVault {
  bridge: OrvaneBridge;
  vault: VaultClient;
  /** Every command sent, with its arguments. */
  calls: { command: string; args: Record<string, unknown> }[];
  addFolder(path: string, files?: Record<string, string>): void;
  removeFolder(path: string): void;
  moveFolder(from: string, to: string): void;
  copyFolder(from: string, to: string): void;
  file(folder: string, path: string): string | undefined;
  setFile(folder: string, path: string, text: string): void;
  /** Reads of this file in this folder fail with the text. */
  failRead(folder: string, path: string, text: string): void;
  /** Writes of this file in this folder fail with the text. */
  failWrite(folder: string, path: string, text: string): void;
  /** Holds every answer until `release` is called (for interleaving tests). */
  hold(): { release(): void };
}

const missing = (lead: string) => `${lead}No such file or directory (os error 2)`;

export function memoryVault(): MemoryVault {
  const folders = new Map<string, Map<string, string>>();
  const readFailures = new Map<string, string>();
  const writeFailures = new Map<string, string>();
  const calls: MemoryVault["calls"] = [];
  let gate: Promise<void> | null = null;

  const normal = (path: string) => (path.length > 1 ? path.replace(/\/+$/, "") : path);
  const folderOf = (vault: string) => {
    const folder = folders.get(normal(vault));
    if (!folder) throw missing("vault not found: ");
    return folder;
  };
  const key = (folder: string, path: string) => `${normal(folder)}\n${path}`;
  let clock = 1_700_000_000_000;

  const answer = (command: string, args: Record<string, unknown>): unknown => {
    const vault = String(args.vault ?? "");
    switch (command) {
      case "vault_canonical_path": {
        if (!folders.has(normal(vault))) throw missing("folder unavailable: ");
        return { path: normal(vault), comparisonKey: normal(vault) };
      }
      case "vault_read": {
        const path = String(args.path);
        const failure = readFailures.get(key(vault, path));
        if (failure) throw failure;
        const text = folderOf(vault).get(path);
        if (text === undefined) throw missing("read failed: ");
        return { path, markdown: text, modified: clock };
      }
      case "vault_write": {
        const path = String(args.path);
        const failure = writeFailures.get(key(vault, path));
        if (failure) throw failure;
        folderOf(vault).set(path, String(args.markdown));
        return ++clock;
      }
      case "vault_list": {
        const files = [...folderOf(vault).keys()]
          .filter((path) => !path.startsWith("."))
          .map((path) => ({
            path,
            title: path.slice(path.lastIndexOf("/") + 1),
            modified: clock,
            size: 0,
            ignored: false,
          }));
        return { files, unreadable: [], caseSensitive: true, rootReadable: true };
      }
      default:
        throw `memory vault: no command ${command}`;
    }
  };

  const bridge: OrvaneBridge = Object.freeze({
    windowLabel: "main",
    async invoke(command: string, args?: unknown) {
      const given = (args ?? {}) as Record<string, unknown>;
      calls.push({ command, args: given });
      if (gate) await gate;
      return answer(command, given);
    },
    async listen() {
      return () => {};
    },
  }) as OrvaneBridge;

  const invoke = createInvokeNative(() => bridge);
  const vault = createVaultClient({
    invoke,
    listen: createListenNative(() => bridge),
    platform: () => "desktop",
  });

  return {
    bridge,
    vault,
    calls,
    addFolder(path, files = {}) {
      folders.set(normal(path), new Map(Object.entries(files)));
    },
    removeFolder(path) {
      folders.delete(normal(path));
    },
    moveFolder(from, to) {
      const folder = folderOf(from);
      folders.delete(normal(from));
      folders.set(normal(to), folder);
    },
    copyFolder(from, to) {
      folders.set(normal(to), new Map(folderOf(from)));
    },
    file: (folder, path) => folders.get(normal(folder))?.get(path),
    setFile: (folder, path, text) => void folderOf(folder).set(path, text),
    failRead: (folder, path, text) => void readFailures.set(key(folder, path), text),
    failWrite: (folder, path, text) => void writeFailures.set(key(folder, path), text),
    hold() {
      let release = () => {};
      gate = new Promise<void>((done) => (release = done));
      return {
        release() {
          gate = null;
          release();
        },
      };
    },
  };
}
