// Folders of notes in memory behind a fake of the native bridge, for the note store and the
// window's note logic: the real vault client sends its commands here, and they are answered the
// way the native side answers them (modification times, conflict texts, free names that never
// replace, the same failure texts). Tests change files "from outside", make a write fail, hold a
// command's answer to interleave work, and send change batches.

import type { OrvaneBridge } from "../../../bridge/src/bridge-api";
import {
  type VaultChangedEvent,
  createListenNative,
  createInvokeNative,
  createVaultClient,
  type VaultClient,
} from "../../native";
import { titleToFileStem } from "../title-stem";

interface DiskFile {
  text: string;
  modified: number;
}

export interface HeldAnswer {
  /** Resolves once the held command arrived. */
  arrived: Promise<void>;
  release(): void;
}

export interface MemoryFolders {
  bridge: OrvaneBridge;
  vault: VaultClient;
  calls: { command: string; args: Record<string, unknown> }[];
  addFolder(folder: string, files?: Record<string, string>): void;
  text(folder: string, path: string): string | undefined;
  modified(folder: string, path: string): number | undefined;
  paths(folder: string): string[];
  /** Another program writes the file (its time moves on). */
  writeOutside(folder: string, path: string, text: string): void;
  renameOutside(folder: string, from: string, to: string): void;
  /** Every `command` on this path fails with the text until `clear` is called. */
  fail(command: string, folder: string, path: string, text: string): { clear(): void };
  /**
   * The next call of `command` waits for `release` before it runs, or, with `afterRunning`,
   * runs at once and holds only its answer (the file is already written when the answer waits).
   */
  hold(command: string, options?: { afterRunning?: boolean }): HeldAnswer;
  /** Sends a `vault:changed` batch to the listeners of the folder's watch. */
  emitChange(change: VaultChangedEvent): void;
  /** The time the next write takes. */
  readonly clock: { now: number };
}

const missing = (lead: string) => `${lead}No such file or directory (os error 2)`;

export function memoryFolders(): MemoryFolders {
  const folders = new Map<string, Map<string, DiskFile>>();
  const failures = new Map<string, string>();
  const holds = new Map<
    string,
    { gate: Promise<void>; arrived: () => void; afterRunning: boolean }[]
  >();
  const listeners = new Set<(change: VaultChangedEvent) => void>();
  const calls: MemoryFolders["calls"] = [];
  const clock = { now: 1_700_000_000_000 };
  const tick = () => (clock.now += 1000);

  const folderOf = (vault: string) => {
    const folder = folders.get(vault);
    if (!folder) throw missing("vault not found: ");
    return folder;
  };
  const failure = (command: string, vault: string, path: unknown) =>
    failures.get(`${command}\n${vault}\n${String(path)}`);
  const freeName = (
    folder: Map<string, DiskFile>,
    dir: string,
    stem: string,
    ext: string,
    self?: string,
  ) => {
    for (let n = 1; n < 9999; n++) {
      const candidate = `${dir}${stem}${n > 1 ? `-${n}` : ""}.${ext}`;
      if (!folder.has(candidate) || candidate === self) return candidate;
    }
    throw "too many collisions";
  };

  const answer = (command: string, args: Record<string, unknown>): unknown => {
    const vault = String(args.vault ?? "");
    const path = String(args.path ?? "");
    const failed = failure(command, vault, args.path);
    if (failed !== undefined) throw failed;
    switch (command) {
      case "vault_list": {
        const files = [...folderOf(vault)]
          .filter(([name]) => !name.startsWith(".orvane4/"))
          .map(([name, file]) => ({
            path: name,
            title: name.slice(name.lastIndexOf("/") + 1),
            modified: file.modified,
            size: file.text.length,
            ignored: false,
          }))
          .sort((a, b) => b.modified - a.modified);
        return { files, unreadable: [], caseSensitive: true, rootReadable: true };
      }
      case "vault_read": {
        const file = folderOf(vault).get(path);
        if (!file) throw missing("read failed: ");
        return { path, markdown: file.text, modified: file.modified };
      }
      case "vault_write": {
        const folder = folderOf(vault);
        const file = folder.get(path);
        const expected = args.expectedMtime;
        if (typeof expected === "number" && file && file.modified > expected)
          throw `conflict:${file.modified}`;
        const modified = tick();
        folder.set(path, { text: String(args.markdown), modified });
        return modified;
      }
      case "vault_new": {
        const folder = folderOf(vault);
        const name = freeName(folder, "", titleToFileStem(String(args.suggestedTitle)), "md");
        folder.set(name, { text: "", modified: tick() });
        return name;
      }
      case "vault_rename": {
        const folder = folderOf(vault);
        const file = folder.get(path);
        if (!file) throw `source not found: ${path}`;
        const cut = path.lastIndexOf("/") + 1;
        const name = path.slice(cut);
        const dot = name.lastIndexOf(".");
        const ext = dot > 0 ? name.slice(dot + 1) : "md";
        const target = freeName(
          folder,
          path.slice(0, cut),
          titleToFileStem(String(args.newTitle)),
          ext,
          path,
        );
        folder.delete(path);
        folder.set(target, file);
        return target;
      }
      case "vault_move": {
        const folder = folderOf(vault);
        const newPath = String(args.newPath);
        const file = folder.get(path);
        if (!file) throw "source not found";
        if (folder.has(newPath)) throw "destination already exists";
        folder.delete(path);
        folder.set(newPath, file);
        return newPath;
      }
      case "vault_delete": {
        if (!folderOf(vault).delete(path)) throw missing("delete failed: ");
        return null;
      }
      case "vault_search": {
        const query = String(args.query).toLowerCase();
        return [...folderOf(vault)]
          .filter(([, file]) => file.text.toLowerCase().includes(query))
          .map(([name, file]) => ({ path: name, title: name, snippet: file.text.slice(0, 40) }));
      }
      case "vault_open":
      case "vault_watch_start":
      case "vault_watch_stop":
        folderOf(vault);
        return null;
      default:
        throw `memory folders: no command ${command}`;
    }
  };

  const bridge: OrvaneBridge = Object.freeze({
    windowLabel: "main",
    async invoke(command: string, args?: unknown) {
      const given = (args ?? {}) as Record<string, unknown>;
      calls.push({ command, args: given });
      const held = holds.get(command)?.shift();
      if (!held) return answer(command, given);
      held.arrived();
      if (!held.afterRunning) {
        await held.gate;
        return answer(command, given);
      }
      let outcome: { value: unknown } | { error: unknown };
      try {
        outcome = { value: answer(command, given) };
      } catch (error) {
        outcome = { error };
      }
      await held.gate;
      if ("error" in outcome) throw outcome.error;
      return outcome.value;
    },
    async listen(event: string, handler: (event: { event: string; payload: unknown }) => void) {
      if (event !== "vault:changed") return () => {};
      const own = (change: VaultChangedEvent) => handler({ event, payload: change });
      listeners.add(own);
      return () => void listeners.delete(own);
    },
  }) as OrvaneBridge;

  const vault = createVaultClient({
    invoke: createInvokeNative(() => bridge),
    listen: createListenNative(() => bridge),
    platform: () => "desktop",
  });

  return {
    bridge,
    vault,
    calls,
    clock,
    addFolder(folder, files = {}) {
      const map = new Map<string, DiskFile>();
      for (const [path, text] of Object.entries(files)) map.set(path, { text, modified: tick() });
      folders.set(folder, map);
    },
    text: (folder, path) => folders.get(folder)?.get(path)?.text,
    modified: (folder, path) => folders.get(folder)?.get(path)?.modified,
    paths: (folder) => [...(folders.get(folder)?.keys() ?? [])].sort(),
    writeOutside(folder, path, text) {
      folderOf(folder).set(path, { text, modified: tick() });
    },
    renameOutside(folder, from, to) {
      const map = folderOf(folder);
      const file = map.get(from);
      if (!file) throw new Error(`no file ${from}`);
      map.delete(from);
      map.set(to, file);
    },
    fail(command, folder, path, text) {
      const key = `${command}\n${folder}\n${path}`;
      failures.set(key, text);
      return { clear: () => void failures.delete(key) };
    },
    hold(command, options = {}) {
      let release = () => {};
      let arrived = () => {};
      const gate = new Promise<void>((done) => (release = done));
      const arrival = new Promise<void>((done) => (arrived = done));
      const queue = holds.get(command) ?? [];
      queue.push({ gate, arrived, afterRunning: options.afterRunning ?? false });
      holds.set(command, queue);
      return { arrived: arrival, release };
    },
    emitChange(change) {
      for (const listener of [...listeners]) listener(change);
    },
  };
}
