import { describe, expect, it, vi } from "vitest";
import type { VaultFileEntry, VaultFiles } from "../native";
import { createFolderRootsManager } from "./folder-roots-manager";
import { signedOutFolderSync, type FolderSync } from "./folder-sync";
import { kRootsKey } from "./keys";
import type { FolderRoot, RootState } from "./registry";
import { idOf, world } from "./testing/pages";
import {
  createRootsController,
  folderNameOf,
  initialSelectedRoot,
  kFoldersUnavailableText,
  kTakeoverQuestion,
  noteCountText,
  rootStateLabel,
  rootTooltip,
  type RootsControllerDeps,
} from "./window-roots";

const NOTES = "/home/ada/notes";
const settle = () => new Promise((done) => setTimeout(done, 0));

const entry = (path: string, ignored = false): VaultFileEntry => ({
  path,
  title: path,
  modified: 1,
  size: 0,
  ignored,
});
const listing = (entries: VaultFileEntry[]): VaultFiles =>
  Object.assign(entries, { unreadable: [], caseSensitive: true, rootReadable: true });

function setup(
  options: {
    pick?: string | null;
    roots?: FolderRoot[];
    files?: VaultFileEntry[];
    sync?: Partial<FolderSync>;
    save?: boolean;
  } = {},
) {
  const w = world();
  if (options.roots) w.storage.setItem(kRootsKey, JSON.stringify(options.roots));
  w.disk.addFolder(NOTES, { "a.md": "# A" });
  const page = w.page();
  const confirm = vi.fn(async () => true);
  const revealed: string[] = [];
  const notices: string[] = [];
  const deps: RootsControllerDeps = {
    desktop: true,
    makeManager: (desktop, callbacks) =>
      createFolderRootsManager({
        desktop,
        roots: page,
        vault: {
          watchVault: async () => async () => {},
          vaultGitStatus: async () => ({ branch: "main", changed: [] }),
        },
        sync: {
          ...signedOutFolderSync({ patchRoot: (id, changes) => page.patchRoot(id, changes) }),
          ...options.sync,
        },
        onSnapshot: callbacks.onSnapshot,
        onBatch() {},
        requestRefresh() {},
        emit() {},
        warn() {},
      }),
    readRegistry: () => page.readRootRegistry(),
    pickVaultDialog: async () => (options.pick === undefined ? NOTES : options.pick),
    vault: {
      vaultList: async () => listing(options.files ?? [entry("a.md")]),
      vaultReveal: async (path) => void revealed.push(path),
    },
    confirmLeave: async () => true,
    saveNote: async () => options.save ?? true,
    confirm,
    signedIn: () => false,
    notify: (text) => void notices.push(text),
    log: () => {},
  };
  return { w, page, roots: createRootsController(deps), confirm, revealed, notices, deps };
}

const root = (n: number, path: string, state: RootState = "local", sync = false): FolderRoot => ({
  id: idOf(n),
  path,
  name: path.slice(path.lastIndexOf("/") + 1),
  sync,
  state,
});

describe("folder list texts", () => {
  it.each([
    ["local", false, "Sync off"],
    ["local", true, ""],
    ["syncing", true, "Syncing"],
    ["restoring", true, "Syncing"],
    ["synced", true, ""],
    ["synced", false, "Sync off"],
    ["revoked", true, "Connected on another device"],
    ["error", true, "Sync error"],
    ["unavailable", false, "Unavailable"],
  ] as const)("state %s with sync %s reads %j", (state, sync, label) => {
    expect(rootStateLabel({ state, sync })).toBe(label);
  });

  it.each([
    [0, "0 notes"],
    [1, "1 note"],
    [2, "2 notes"],
    [1234, "1,234 notes"],
  ])("counts %d as %s", (count, text) => expect(noteCountText(count)).toBe(text));

  it.each([
    ["/home/ada/notes", "notes"],
    ["/home/ada/notes/", "notes"],
    ["C:\\Users\\ada\\Notes", "Notes"],
    ["/", "Folder"],
  ])("names %s as %s", (path, name) => expect(folderNameOf(path)).toBe(name));
});

describe("the selected root at start", () => {
  const roots = [root(1, "/gone", "unavailable"), root(2, "/notes"), root(3, "/work")];
  it.each([
    [
      "the first available root when signed out",
      { hasStartNote: false, noteRootId: null, signedIn: false },
      idOf(2),
    ],
    ["none when signed in", { hasStartNote: false, noteRootId: null, signedIn: true }, null],
    [
      "the root of the note shown first",
      { hasStartNote: true, noteRootId: idOf(3), signedIn: false },
      idOf(3),
    ],
    [
      "none when the first note is no folder note",
      { hasStartNote: true, noteRootId: null, signedIn: false },
      null,
    ],
  ])("%s", (_name, start, expected) => expect(initialSelectedRoot(roots, start)).toBe(expected));

  it("takes the first root when all are unavailable", () => {
    expect(
      initialSelectedRoot([root(1, "/a", "unavailable"), root(2, "/b", "unavailable")], {
        hasStartNote: false,
        noteRootId: null,
        signedIn: false,
      }),
    ).toBe(idOf(1));
  });

  it("settles after the roots are loaded, the first root being the current folder until then", async () => {
    const t = setup({ roots: [root(1, "/gone", "unavailable"), root(2, NOTES)] });
    expect(t.roots.view().settled).toBe(false);
    expect(t.roots.selectedPath()).toBe("/gone");
    await t.roots.start();
    expect(t.roots.view()).toMatchObject({ settled: true, selectedId: idOf(2) });
    expect(t.roots.selectedPath()).toBe(NOTES);
  });
});

describe("adding a folder", () => {
  it("shows the sheet with the count of notes that are not ignored, then connects and selects", async () => {
    const t = setup({
      files: [
        entry("a.md"),
        entry("b.txt"),
        entry("data.json"),
        entry("c.md", true),
        entry("doc.pdf"),
      ],
    });
    await t.roots.start();
    await t.roots.addFolderByDialog();
    expect(t.roots.view().sheet).toMatchObject({
      path: NOTES,
      name: "notes",
      count: 2,
      sync: false,
    });
    expect(t.page.readRootRegistry()).toEqual([]);
    await t.roots.connectSheet();
    const [added] = t.page.readRootRegistry();
    expect(t.roots.view()).toMatchObject({ sheet: null, selectedId: added!.id });
  });

  it("selects the existing root for a folder already connected, and keeps the sheet open for a nested one", async () => {
    const t = setup();
    await t.roots.start();
    const first = await t.roots.addFolder(NOTES);
    t.roots.select(null);
    await t.roots.addFolderByDialog();
    await t.roots.connectSheet();
    expect(t.roots.view()).toMatchObject({ sheet: null, selectedId: first.id });

    t.w.disk.addFolder(`${NOTES}/inner`);
    const nested = setup({ pick: `${NOTES}/inner` });
    nested.w.disk.addFolder(`${NOTES}/inner`);
    await nested.roots.start();
    await nested.roots.addFolder(NOTES);
    await nested.roots.addFolderByDialog();
    await nested.roots.connectSheet();
    expect(nested.roots.view().sheet).toMatchObject({
      busy: false,
      error: "Couldn't connect — something went wrong. Try again.",
    });
  });

  it("shows a listing failure for opening the folder and does nothing on cancel", async () => {
    const cancelled = setup({ pick: null });
    await cancelled.roots.start();
    await cancelled.roots.addFolderByDialog();
    expect(cancelled.roots.view()).toMatchObject({ sheet: null, adding: false });
    expect(cancelled.notices).toEqual([]);

    const failing = setup();
    failing.deps.vault.vaultList = async () =>
      Promise.reject("list task failed: No such file or directory (os error 2)");
    const roots = createRootsController(failing.deps);
    await roots.start();
    await roots.addFolderByDialog();
    expect(roots.view()).toMatchObject({ sheet: null, adding: false });
    expect(failing.notices).toEqual([
      "Couldn't open the folder — it may have been removed on another device.",
    ]);
  });

  it("makes a new manager when the platform changes, and reloads when online or visible", async () => {
    const t = setup({ roots: [root(2, NOTES)] });
    const made: boolean[] = [];
    const roots = createRootsController({
      ...t.deps,
      makeManager: (desktop, callbacks) => (
        made.push(desktop),
        t.deps.makeManager(desktop, callbacks)
      ),
    });
    await roots.start();
    roots.setDesktop(false);
    await settle();
    expect(made).toEqual([true, false]);
    await expect(roots.addFolder(NOTES)).rejects.toThrow("Desktop only");

    const win = new EventTarget();
    const doc = Object.assign(new EventTarget(), { visibilityState: "hidden" });
    const reload = vi.spyOn(roots, "reload");
    const stop = roots.followPage(win, doc);
    win.dispatchEvent(new Event("online"));
    doc.dispatchEvent(new Event("visibilitychange"));
    doc.visibilityState = "visible";
    doc.dispatchEvent(new Event("visibilitychange"));
    expect(reload).toHaveBeenCalledTimes(2);
    stop();
    win.dispatchEvent(new Event("online"));
    expect(reload).toHaveBeenCalledTimes(2);
  });

  it("fails with Folders unavailable once the manager is gone", async () => {
    const t = setup();
    await t.roots.start();
    t.roots.dispose();
    await expect(t.roots.addFolder(NOTES)).rejects.toThrow(kFoldersUnavailableText);
  });
});

describe("a root's menu", () => {
  it("reports sync for an unavailable root as Folder unavailable, and as Sign in to sync for a local one", async () => {
    const t = setup({ roots: [root(1, "/gone", "unavailable"), root(2, NOTES)] });
    await t.roots.start();
    await t.roots.toggleSync(idOf(1));
    // The formatter words both as unknown failures; the manager's text decides which one it was.
    expect(t.notices).toEqual(["Couldn't sync — something went wrong. Try again."]);
    const signedOut = vi.fn();
    const logged = setup({ roots: [root(1, "/gone", "unavailable"), root(2, NOTES)] });
    const controller = createRootsController({
      ...logged.deps,
      log: (...items) => signedOut(items[2]),
    });
    await controller.start();
    await controller.toggleSync(idOf(1));
    await controller.toggleSync(idOf(2));
    expect(signedOut.mock.calls.map(([error]) => (error as Error).message)).toEqual([
      "Folder unavailable",
      "Sign in to sync",
    ]);
  });

  it("asks before taking a folder over from another device, and takes it over on consent", async () => {
    const calls: string[] = [];
    const t = setup({
      roots: [root(2, NOTES)],
      sync: {
        async setSync(_root, on, takeover) {
          calls.push(`${on} ${takeover}`);
          if (!takeover)
            throw Object.assign(new Error("root_connected_elsewhere"), {
              code: "root_connected_elsewhere",
            });
        },
      },
    });
    await t.roots.start();
    await t.roots.toggleSync(idOf(2));
    expect(t.confirm).toHaveBeenCalledWith(kTakeoverQuestion);
    expect(calls).toEqual(["true false", "true true"]);
    expect(t.roots.view()).toMatchObject({ busyRootId: null });
    expect(t.notices).toEqual([]);
  });

  it("saves the note before disconnecting, and refuses when it cannot be saved", async () => {
    const t = setup({ roots: [root(2, NOTES)], save: false });
    await t.roots.start();
    await t.roots.disconnect(idOf(2));
    expect(t.page.readRootRegistry()).toHaveLength(1);
    expect(t.notices).toEqual(["Couldn't disconnect — something went wrong. Try again."]);

    const ok = setup({ roots: [root(2, NOTES)] });
    await ok.roots.start();
    expect(ok.roots.view().selectedId).toBe(idOf(2));
    await ok.roots.disconnect(idOf(2));
    await settle();
    expect(ok.roots.view()).toMatchObject({ roots: [], selectedId: null });
    expect(ok.notices).toEqual([]);
  });

  it("reveals the root's folder", async () => {
    const t = setup({ roots: [root(2, NOTES)] });
    await t.roots.start();
    await t.roots.reveal(idOf(2));
    expect(t.revealed).toEqual([NOTES]);
    expect(t.notices).toEqual([]);
  });

  it("hands a failed reveal to the status line, and leaves nothing standing in the list", async () => {
    const t = setup({ roots: [root(2, NOTES)] });
    t.deps.vault.vaultReveal = async () =>
      Promise.reject(
        "open failed: Failed to find default application for content type ‘inode/directory’",
      );
    await t.roots.start();
    await t.roots.reveal(idOf(2));
    expect(t.notices).toEqual(["Couldn't reveal — something went wrong. Try again."]);
    expect(t.roots.view()).toMatchObject({ busyRootId: null, registryError: null });
  });
});

describe("an unreadable registry", () => {
  it("is the view's registry error with no roots, and clears once a reload reads a valid one", async () => {
    const t = setup({
      roots: [root(2, NOTES), { ...root(3, "/other"), state: "bogus" as RootState }],
    });
    await t.roots.start();
    expect(t.roots.view()).toMatchObject({
      ready: true,
      roots: [],
      selectedId: null,
      registryError: "Invalid folder registry",
    });
    t.w.storage.setItem(kRootsKey, JSON.stringify([root(2, NOTES)]));
    await t.roots.reload();
    expect(t.roots.view()).toMatchObject({ registryError: null, roots: [root(2, NOTES)] });
  });
});

describe("a root's tooltip", () => {
  it.each([
    [
      { name: "Research notes", state: "local", sync: false },
      "main",
      "Research notes · main · Sync off",
    ],
    [{ name: "Alpha", state: "synced", sync: true }, "conf-branch", "Alpha · conf-branch"],
    [{ name: "Alpha", state: "unavailable", sync: false }, undefined, "Alpha · Unavailable"],
    [{ name: "Field notes", state: "synced", sync: true }, "", "Field notes"],
  ] as const)("%j on %j reads %j", (entry, branch, tooltip) => {
    expect(rootTooltip(entry, branch)).toBe(tooltip);
  });
});
