import { describe, expect, it } from "vitest";
import type { GitStatus, VaultChangedEvent, StopWatching } from "../native";
import {
  createFolderRootsManager,
  kFolderUnavailableText,
  type FolderRootsManagerDeps,
  type RootsSnapshot,
} from "./folder-roots-manager";
import { kSignInToSyncText, signedOutFolderSync, type FolderSync } from "./folder-sync";
import { kRootsKey } from "./keys";
import type { FolderRoot } from "./registry";
import { idOf, world } from "./testing/pages";

const root = (n: number, path: string, extra: Partial<FolderRoot> = {}): FolderRoot => ({
  id: idOf(n),
  path,
  name: path.slice(path.lastIndexOf("/") + 1),
  sync: false,
  state: "local",
  ...extra,
});

/** A promise settled from outside. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

/** A vault whose watches and git answers the test lets through one at a time. */
function fakeVault() {
  const watches: {
    path: string;
    started: ReturnType<typeof deferred<StopWatching>>;
    stopped: boolean;
    onChange: (c: VaultChangedEvent) => void;
  }[] = [];
  const gits: { path: string; answer: ReturnType<typeof deferred<GitStatus>> }[] = [];
  return {
    watches,
    gits,
    running: () => gits.filter((call) => !(call as { done?: boolean }).done).length,
    client: {
      watchVault(path: string, onChange: (c: VaultChangedEvent) => void) {
        const started = deferred<StopWatching>();
        const entry = { path, started, stopped: false, onChange };
        watches.push(entry);
        return started.promise.then(() => async () => void (entry.stopped = true));
      },
      vaultGitStatus(path: string) {
        const answer = deferred<GitStatus>();
        const call = { path, answer, done: false };
        gits.push(call);
        return answer.promise.finally(() => (call.done = true));
      },
    },
  };
}

function setup(
  options: { roots?: FolderRoot[]; sync?: Partial<FolderSync>; desktop?: boolean } = {},
) {
  const w = world();
  if (options.roots) w.storage.setItem(kRootsKey, JSON.stringify(options.roots));
  const folderRoots = w.page();
  const vault = fakeVault();
  const snapshots: RootsSnapshot[] = [];
  const events: unknown[] = [];
  const log: string[] = [];
  const sync: FolderSync = {
    ...signedOutFolderSync({ patchRoot: (id, changes) => folderRoots.patchRoot(id, changes) }),
    ...options.sync,
  };
  const deps: FolderRootsManagerDeps = {
    desktop: options.desktop ?? true,
    roots: folderRoots,
    vault: vault.client,
    sync,
    onSnapshot: (snapshot) => void snapshots.push(snapshot),
    onBatch: (rootId) => void log.push(`batch ${rootId}`),
    requestRefresh: () => void log.push("refresh"),
    emit: (event, detail) => void events.push({ event, detail }),
    warn: () => {},
  };
  const manager = createFolderRootsManager(deps);
  return { w, folderRoots, vault, snapshots, events, log, manager, deps };
}

describe("the roots manager's watchers", () => {
  it("starts one watch per root when two refreshes overlap, and stops a watch that arrives after dispose", async () => {
    const t = setup({ roots: [root(1, "/notes")] });
    const starting = t.manager.start();
    await settle();
    // A reload while the first watch is still starting reserves nothing new.
    void t.manager.reload();
    await settle();
    expect(t.vault.watches.map((watch) => watch.path)).toEqual(["/notes"]);
    t.manager.dispose();
    t.vault.watches[0]!.started.resolve(async () => {});
    await starting;
    await settle();
    expect(t.vault.watches[0]!.stopped).toBe(true);
  });

  it("stops the old watch when a root's path changes and watches the new path", async () => {
    const t = setup({ roots: [root(1, "/notes")] });
    await t.manager.start();
    t.vault.watches[0]!.started.resolve(async () => {});
    await settle();
    t.w.storage.setItem(kRootsKey, JSON.stringify([root(1, "/moved/notes")]));
    await t.manager.reload();
    await settle();
    expect(t.vault.watches.map((watch) => [watch.path, watch.stopped])).toEqual([
      ["/notes", true],
      ["/moved/notes", false],
    ]);
  });

  it("gives unavailable roots no watcher and hands batches on, each followed by a git refresh", async () => {
    const t = setup({ roots: [root(1, "/notes"), root(2, "/gone", { state: "unavailable" })] });
    await t.manager.start();
    t.vault.watches[0]!.started.resolve(async () => {});
    await settle();
    expect(t.vault.watches.map((watch) => watch.path)).toEqual(["/notes"]);
    t.vault.gits[0]!.answer.resolve({ branch: "main", changed: [] });
    await settle();
    t.vault.watches[0]!.onChange({ vault: "/notes", paths: ["a.md"], renames: [] });
    expect(t.log).toEqual([`batch ${idOf(1)}`]);
    expect(t.vault.gits.map((call) => call.path)).toEqual(["/notes", "/notes"]);
  });
});

describe("the roots manager's git status", () => {
  it("runs one git status per root with one queued, and the last answer wins", async () => {
    const t = setup({ roots: [root(1, "/notes")] });
    await t.manager.start();
    t.vault.watches[0]!.started.resolve(async () => {});
    await settle();
    const batch = () =>
      t.vault.watches[0]!.onChange({ vault: "/notes", paths: ["a.md"], renames: [] });
    for (let k = 0; k < 5; k++) batch();
    expect(t.vault.gits).toHaveLength(1);
    t.vault.gits[0]!.answer.resolve({ branch: "main", changed: [] });
    await settle();
    // The five batches during the first run made one more run, not five.
    expect(t.vault.gits).toHaveLength(2);
    t.vault.gits[1]!.answer.resolve({ branch: "main", changed: ["a.md"] });
    await settle();
    expect(t.vault.gits).toHaveLength(2);
    expect(t.manager.snapshot().gitByRoot[idOf(1)]).toEqual({ branch: "main", changed: ["a.md"] });
  });

  it("drops a git answer for a root that left the registry", async () => {
    const t = setup({ roots: [root(1, "/notes")] });
    await t.manager.start();
    await t.manager.disconnect(idOf(1));
    t.vault.gits[0]!.answer.resolve({ branch: "main", changed: ["x.md"] });
    await settle();
    expect(t.manager.snapshot().gitByRoot).toEqual({});
    expect(t.manager.snapshot().roots).toEqual([]);
  });
});

describe("the roots manager's operations", () => {
  it("publishes an empty registry and becomes ready when the registry is invalid", async () => {
    const t = setup();
    t.w.storage.setItem(kRootsKey, JSON.stringify([{ id: "x" }]));
    await t.manager.start();
    expect(t.manager.snapshot()).toMatchObject({
      roots: [],
      ready: true,
      registryError: "Invalid folder registry",
    });
  });

  it("runs addFolder, setSync and disconnect in call order, the first failing and the rest going on", async () => {
    const t = setup({ roots: [root(1, "/notes")] });
    t.w.disk.addFolder("/notes");
    t.w.disk.addFolder("/work");
    await t.manager.start();
    const order: string[] = [];
    const first = t.manager.addFolder("/missing").then(
      () => order.push("add ok"),
      () => order.push("add failed"),
    );
    const second = t.manager.setSync(idOf(1), true).then(
      () => order.push("sync ok"),
      (error: Error) => order.push(`sync ${error.message}`),
    );
    const third = t.manager.disconnect(idOf(1)).then(() => order.push("disconnect ok"));
    const fourth = t.manager.addFolder("/work").then((added) => order.push(`add ${added.path}`));
    await Promise.all([first, second, third, fourth]);
    expect(order).toEqual([
      "add failed",
      `sync ${kSignInToSyncText}`,
      "disconnect ok",
      "add /work",
    ]);
    expect(t.manager.snapshot().roots.map((r) => r.path)).toEqual(["/work"]);
  });

  it("refuses sync for an unavailable root and turns sync off before it disconnects", async () => {
    const calls: string[] = [];
    const t = setup({
      roots: [
        root(1, "/gone", { state: "unavailable" }),
        root(2, "/notes", { sync: true, state: "synced" }),
      ],
      sync: {
        async setSync(target, on) {
          calls.push(`setSync ${target.path} ${on}`);
          if (target.path === "/notes" && calls.length === 1) throw new Error("offline");
        },
        stopMirror: (id) => void calls.push(`stopMirror ${id}`),
      },
    });
    t.w.disk.addFolder("/notes");
    await t.manager.start();
    await expect(t.manager.setSync(idOf(1), true)).rejects.toThrow(kFolderUnavailableText);
    await expect(t.manager.disconnect(idOf(2))).rejects.toThrow("offline");
    expect(t.manager.snapshot().roots.map((r) => r.path)).toEqual(["/gone", "/notes"]);
    await t.manager.disconnect(idOf(2));
    expect(calls).toEqual([
      "setSync /notes false",
      "setSync /notes false",
      `stopMirror ${idOf(2)}`,
    ]);
    expect(t.manager.snapshot().roots.map((r) => r.path)).toEqual(["/gone"]);
  });

  it("leaves the identity file on disk, so connecting again gives the same root id", async () => {
    const t = setup();
    t.w.disk.addFolder("/notes", { "a.md": "# A" });
    await t.manager.start();
    const first = await t.manager.addFolder("/notes");
    await t.manager.disconnect(first.id);
    expect(t.w.disk.file("/notes", ".orvane4/root.json")).toContain(first.id);
    const again = await t.manager.addFolder("/notes");
    expect(again.id).toBe(first.id);
    expect(t.log.filter((line) => line === "refresh")).toHaveLength(3);
  });

  it("sends the remap event only when a connect replaced an unavailable placeholder under another id", async () => {
    const t = setup({ roots: [root(9, "/old/notes", { state: "unavailable" })] });
    t.w.storage.setItem("orvane4:vault", "/old/notes");
    t.w.storage.setItem("orvane4:roots:legacy-migrated", idOf(9));
    t.w.disk.addFolder("/old/notes");
    t.w.disk.addFolder("/other");
    await t.manager.start();
    await t.manager.addFolder("/other");
    expect(t.events).toEqual([]);
    const added = await t.manager.addFolder("/old/notes");
    expect(t.events).toEqual([
      { event: "orvane:folder-root-remap", detail: { fromRootId: idOf(9), toRootId: added.id } },
    ]);
    expect(t.manager.snapshot().roots.map((r) => r.state)).toEqual(["local", "local"]);
  });

  it("keeps both roots when two windows connect at once", async () => {
    const a = setup();
    const w = a.w;
    w.disk.addFolder("/one");
    w.disk.addFolder("/two");
    const b = createFolderRootsManager({ ...a.deps, roots: w.page() });
    await Promise.all([a.manager.start(), b.start()]);
    const held = w.disk.hold();
    const both = Promise.all([a.manager.addFolder("/one"), b.addFolder("/two")]);
    held.release();
    await both;
    await a.manager.reload();
    expect(
      a.manager
        .snapshot()
        .roots.map((r) => r.path)
        .sort(),
    ).toEqual(["/one", "/two"]);
  });

  it("refuses the changing operations off the desktop and publishes the account's roots there", async () => {
    const t = setup({
      desktop: false,
      sync: { reload: async () => [root(3, "", { sync: true, state: "synced" })] },
    });
    await t.manager.start();
    expect(t.manager.snapshot().roots.map((r) => r.id)).toEqual([idOf(3)]);
    await expect(t.manager.addFolder("/x")).rejects.toThrow("Desktop only");
    await expect(t.manager.disconnect(idOf(3))).rejects.toThrow("Desktop only");
    await expect(t.manager.setSync(idOf(3), false)).rejects.toThrow("Desktop only");
    expect(t.vault.watches).toEqual([]);
  });
});
