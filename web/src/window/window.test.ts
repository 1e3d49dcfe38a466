// A whole window in Node, without React: the page's native modules over a fake bridge whose
// vault commands land on folders in memory, the page's storage in memory, and a stand-in for the
// note surface. Each case drives the window the way the layout and the native side do and looks
// at what lands: the file on the fake disk, the window's state, the tab list.

import "fake-indexeddb/auto";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { OrvaneBridge } from "../../bridge/src/bridge-api";
import { pageCaptureRegistry } from "../capture/capture-registry";
import { buildFakeBridge, type FakeBridge } from "../native/testing/fake-bridge";
import { memoryFolders, type MemoryFolders } from "../notes/testing/memory-folder";
import type { SurfaceHandle } from "../notes";
import { makeFolderDocId } from "../base/doc-id";
import { memoryStorage, type MemoryStorage } from "../roots/testing/memory-storage";
import { systemClock } from "../native";
import { createCloudStore, createCloudSync, memoryCloudRecords, type CloudRecords } from "../sync";
import { fakeCloudService, type FakeCloudService } from "../sync/testing/fake-cloud-service";
import type { AccountStores } from "./account-sync";
import { createWindow, type OrvaneWindow, type WindowPage } from "./create-window";

const kFolder = "/home/u/Notes";

interface Page {
  disk: MemoryFolders;
  fake: FakeBridge;
  storage: MemoryStorage;
}

let page: Page;
const windows: OrvaneWindow[] = [];

/** The page's bridge: vault commands go to the folders in memory, the rest to the fake. */
function pageBridge(disk: MemoryFolders, fake: FakeBridge): OrvaneBridge {
  const onDisk = (command: string) =>
    command.startsWith("vault_") &&
    command !== "vault_canonical_path" &&
    command !== "vault_git_status";
  return {
    windowLabel: "main",
    invoke: (command, args) =>
      onDisk(command) ? disk.bridge.invoke(command, args) : fake.bridge.invoke(command, args),
    listen: (event, handler) =>
      event === "vault:changed"
        ? disk.bridge.listen(event, handler)
        : fake.bridge.listen(event, handler),
  } as OrvaneBridge;
}

function freshPage(files: Record<string, string>): Page {
  const disk = memoryFolders();
  disk.addFolder(kFolder, files);
  const fake = buildFakeBridge({
    windowLabel: "main",
    answers: {
      take_opened_file: { value: null },
      take_capture_note: { value: null },
      vault_canonical_path: { value: { path: kFolder, comparisonKey: kFolder } },
      vault_git_status: { value: { branch: "", changed: [] } },
      "plugin:window|is_focused": { value: true },
      // The close guard's hold on the window's close request.
      "plugin:event|listen": { value: 1 },
    },
  });
  const storage = memoryStorage();
  const g = globalThis as unknown as {
    __ORVANE__?: OrvaneBridge;
    localStorage?: MemoryStorage;
    document?: unknown;
  };
  g.__ORVANE__ = pageBridge(disk, fake);
  g.localStorage = storage;
  // The export paths hold the page's document to print through; nothing prints here.
  g.document ??= new EventTarget();
  return { disk, fake, storage };
}

function nodePage(storage: MemoryStorage): WindowPage {
  const target = new EventTarget();
  return {
    target,
    document: new EventTarget(),
    href: () => "orvane://localhost/app",
    storage: () => storage,
    media: () => null,
    selectionText: () => "",
    inTextField: () => false,
    mac: false,
    history: () => {},
    openWindow: () => null,
    pageClipboard: async () => {},
    theme: { apply: () => {}, cycle: () => {}, followSystem: () => () => {} },
    mark: () => {},
    now: () => performance.now(),
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
}

/** A stand-in for the mounted note surface: its text is what the user typed. */
function surface(win: OrvaneWindow) {
  const typed = { text: "" };
  const handle: SurfaceHandle = {
    text: () => typed.text,
    composing: () => false,
    confirmLeave: () => win.notes.session.save(),
    runMenuCommand: () => false,
    focus: () => {},
  };
  const { editor } = win.notes;
  editor.attach(handle);
  // Every load the session puts in shows at once, as the surface does once it rendered.
  const loaded = () => {
    typed.text = editor.load().text;
    editor.loaded(editor.load().key);
  };
  editor.subscribe(loaded);
  loaded();
  return {
    type(text: string) {
      typed.text = text;
      win.notes.session.edited();
    },
    text: () => typed.text,
  };
}

async function until(probe: () => boolean) {
  for (let k = 0; k < 400 && !probe(); k++) await new Promise((done) => setTimeout(done, 5));
  expect(probe()).toBe(true);
}

/** Account stores over a service in memory; `sb` is the signed-in user's id itself. */
function fakeAccountStores(service: FakeCloudService): AccountStores {
  const records = new Map<string, CloudRecords>();
  return {
    userOf: (sb) => (typeof sb === "string" ? sb : null),
    watchUser: () => () => {},
    open: ({ uid }, hooks) =>
      createCloudStore({
        uid,
        scope: "account",
        sync: createCloudSync({ service, scope: "account", clock: systemClock }),
        openRecords: async (prefix) => {
          if (!records.has(prefix)) records.set(prefix, memoryCloudRecords());
          return records.get(prefix)!;
        },
        storage: page.storage,
        clock: systemClock,
        now: () => Date.now(),
        ...hooks,
      }),
  };
}

async function startWindow(accountStores?: AccountStores) {
  const win = createWindow({
    page: nodePage(page.storage),
    hidden: false,
    path: "/app",
    navigate: () => {},
    ...(accountStores ? { accountStores } : {}),
  });
  windows.push(win);
  await win.start();
  return win;
}

async function connectFolder(win: OrvaneWindow) {
  const root = await win.roots.addFolder(kFolder);
  await until(() => win.notes.session.view().loaded && win.notes.session.view().notes.length > 0);
  return root;
}

/** The notes the user made: the folder's files beside its own identity file. */
const madeNotes = () =>
  page.disk.paths(kFolder).filter((path) => path !== "Plan.md" && !path.startsWith(".orvane4/"));
const listedTitles = (win: OrvaneWindow) =>
  win.notes.session.view().notes.map((note) => note.title);
const menu = (id: string) => page.fake.control.emit("orvane4:menu", id);

beforeEach(() => {
  page = freshPage({ "Plan.md": "Plan\n\nfirst line\n" });
});
afterEach(() => {
  for (const win of windows.splice(0)) win.dispose();
});

describe("a window without React", () => {
  it("connects a folder, opens a note in a tab, and saves what was typed through the menu", async () => {
    const win = await startWindow();
    const root = await connectFolder(win);
    expect(win.roots.view().roots.map((r) => r.path)).toEqual([kFolder]);
    expect(listedTitles(win)).toEqual(["Plan"]);
    expect(win.state.get().notes.map((note) => note.title)).toEqual(["Plan"]);

    const id = makeFolderDocId(root.id, "Plan.md");
    const editor = surface(win);
    expect(await win.tabs.open(id)).toBe(true);
    expect(win.tabs.state()).toMatchObject({ tabs: [id], active: id });
    expect(win.state.get().currentDocId).toBe(id);
    expect(editor.text()).toBe("Plan\n\nfirst line\n");

    editor.type("Plan\n\nfirst line\nsecond line\n");
    menu("save");
    await until(() => page.disk.text(kFolder, "Plan.md") === "Plan\n\nfirst line\nsecond line\n");
    await until(() => win.exports.status.view()?.text === "Saved");
    expect(win.notes.session.view().conflict).toBe(false);
  });

  it("shows a conflict when the file changed on disk, and keeps the user's text when asked", async () => {
    const win = await startWindow();
    const root = await connectFolder(win);
    const id = makeFolderDocId(root.id, "Plan.md");
    const editor = surface(win);
    await win.tabs.open(id);

    page.disk.writeOutside(kFolder, "Plan.md", "Plan\n\nwritten elsewhere\n");
    editor.type("Plan\n\nmine\n");
    expect(await win.notes.session.save()).toBe(false);
    expect(win.notes.session.view().conflict).toBe(true);
    expect(page.disk.text(kFolder, "Plan.md")).toBe("Plan\n\nwritten elsewhere\n");

    await win.notes.session.keepMyVersion();
    expect(win.notes.session.view().conflict).toBe(false);
    expect(page.disk.text(kFolder, "Plan.md")).toBe("Plan\n\nmine\n");
  });

  it("restores the open tab after a restart", async () => {
    page.disk.writeOutside(kFolder, "Ideas.md", "Ideas\n");
    const first = await startWindow();
    const root = await connectFolder(first);
    const plan = makeFolderDocId(root.id, "Plan.md");
    const ideas = makeFolderDocId(root.id, "Ideas.md");
    surface(first);
    await first.tabs.open(plan);
    await first.tabs.open(ideas, { newTab: true });
    expect(first.tabs.state()).toMatchObject({ tabs: [plan, ideas], active: ideas });
    first.dispose();

    const again = await startWindow();
    await until(() => again.notes.session.view().open?.id === ideas);
    expect(again.tabs.state()).toMatchObject({ tabs: [plan, ideas], active: ideas });
    expect(again.roots.view().roots.map((r) => r.id)).toEqual([root.id]);
  });

  it("lists a file written outside once the roots' watcher hands its batch to the notes", async () => {
    const win = await startWindow();
    await connectFolder(win);
    await until(() => page.disk.calls.some((call) => call.command === "vault_watch_start"));
    page.disk.writeOutside(kFolder, "Outside.md", "Outside\n");
    page.disk.emitChange({ vault: kFolder, paths: ["Outside.md"], renames: [] });
    await until(() => listedTitles(win).includes("Outside"));
    expect(win.state.get().notes.map((note) => note.title)).toContain("Outside");
    // The views read the session's records as they are: no second list is built for them.
    expect(win.state.get().notes).toBe(win.notes.session.view().notes);
  });

  it("takes a capture into the selected folder and lists it", async () => {
    const win = await startWindow();
    await connectFolder(win);
    await until(() => win.roots.view().settled);
    const answer = await pageCaptureRegistry.capture("Buy milk\n\nand bread", { trigger: false });
    expect(answer.ok).toBe(true);
    const made = madeNotes();
    expect(made).toHaveLength(1);
    expect(page.disk.text(kFolder, made[0]!)).toContain("Buy milk");
    await until(() => listedTitles(win).includes("Buy milk"));
  });

  it("runs a menu id through the action table: a new note is made, listed and opened in a tab", async () => {
    const win = await startWindow();
    await connectFolder(win);
    surface(win);
    menu("new-note");
    await until(() => win.tabs.state().tabs.length === 1);
    const made = madeNotes();
    expect(made).toHaveLength(1);
    const open = win.notes.session.view().open;
    expect(open?.id).toBe(win.tabs.state().active);
    expect(open?.id.endsWith(made[0]!)).toBe(true);
  });

  it("shows the signed-in account's notes beside the folder's, syncs an edit, and lets go on sign-out", async () => {
    const service = fakeCloudService();
    await service.rpc("push_documents", {
      docs: [
        {
          id: "acct-1",
          title: "Account note",
          markdown: "# Account note\n",
          createdAt: 1,
          updatedAt: 1,
          rev: 1,
          deleted: false,
        },
      ],
    });
    const win = await startWindow(fakeAccountStores(service));
    await connectFolder(win);
    expect(win.sync.view().status).toBeNull();

    win.state.update({ sb: "alice", cloud: "on" });
    await until(() => win.sync.view().status === "synced");
    await until(() => listedTitles(win).includes("Account note"));
    expect(listedTitles(win)).toContain("Plan");

    const editor = surface(win);
    await win.tabs.open("acct-1");
    editor.type("# Account note\n\nedited here\n");
    expect(await win.notes.session.save()).toBe(true);
    await win.sync.store()!.flushNow();
    expect(service.rows.get("acct-1")?.markdown).toBe("# Account note\n\nedited here\n");
    expect(win.sync.view()).toMatchObject({ status: "synced", dirty: 0 });

    win.state.update({ sb: null, cloud: "signed-out" });
    expect(win.sync.view().status).toBeNull();
    await until(() => !listedTitles(win).includes("Account note"));
    expect(listedTitles(win)).toContain("Plan");
  });
});
