import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "../../native";
import type { FolderRoot } from "../../roots";
import { combineNoteStores, type CombinedNoteStore } from "../combined-store";
import type { NoteStore } from "../stores";
import type { NoteRecord } from "../../docmodel";
import { kFolderA, kRootA, noteWorld, storeOf, type NoteWorld } from "../testing/world";
import { createAutosave, kAutosaveDelayMs as kAutosaveMs } from "../../base/autosave";
import {
  createNoteSession,
  followsTitle,
  kFollowMs,
  missingNoteText,
  type NoteSession,
} from "./note-session";
import type { FolderRenameDetail } from "./ports";
import { sessionSaveTarget } from "./save-target";

const root: FolderRoot = { id: kRootA, path: kFolderA, name: "Notes", sync: false, state: "local" };
const idOf = (path: string) => `fr:${kRootA}/${path}`;

interface TestWindow {
  world: NoteWorld;
  session: NoteSession;
  editor: { value: string; composing: boolean; renameOpen: boolean };
  /** The user types: the text changes, then the session and the editor's autosave hear of it. */
  type(text: string): void;
  renames: FolderRenameDetail[];
  logs: unknown[][];
  roots: FolderRoot[];
  folderPath: { value: string | null };
}

function openWindow(
  files: Record<string, string>,
  wrap: (store: NoteStore) => NoteStore = (store) => store,
  /** Without the editor's autosave, the session writes only when asked. */
  options: { autosave?: boolean } = {},
): TestWindow {
  const world = noteWorld({}, { memoryTimes: true });
  world.disk.addFolder(kFolderA, files);
  const editor = { value: "", composing: false, renameOpen: false };
  const renames: FolderRenameDetail[] = [];
  const logs: unknown[][] = [];
  const roots = [root];
  const folderPath = { value: kFolderA as string | null };
  const store: CombinedNoteStore = combineNoteStores({
    account: null,
    folders: [{ root, store: wrap(storeOf(world)) }],
  });
  // The note surface's own wait, handing the text it saves to the session, as the page wires it.
  const autosave =
    options.autosave === false
      ? null
      : createAutosave({
          clock: systemClock,
          target: sessionSaveTarget({ save: (text) => session.save(text) }),
        });
  const session: NoteSession = createNoteSession({
    store: () => store,
    editor: {
      text: () => editor.value,
      setText: (text) => {
        editor.value = text;
        autosave?.load(text);
      },
      composing: () => editor.composing,
      renameFieldOpen: () => editor.renameOpen,
    },
    clock: systemClock,
    now: () => world.now.value,
    platform: () => "desktop",
    vault: world.disk.vault,
    roots: () => roots,
    currentFolderPath: () => folderPath.value,
    times: world.times,
    events: {
      emitFolderRename(detail) {
        renames.push(detail);
        session.onFolderRename(detail);
      },
    },
    log: (...items) => void logs.push(items),
  });
  return {
    world,
    session,
    editor,
    renames,
    logs,
    roots,
    folderPath,
    type(text) {
      editor.value = text;
      session.edited();
      autosave?.edit(text);
    },
  };
}

/** Lets every settled promise run, with the fake clock standing still. */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("saving a folder note", () => {
  it("saves 400 ms after the last input, with the time it last saw", async () => {
    const w = openWindow({ "Plan.md": "Plan\n" });
    await w.session.refresh();
    expect(await w.session.open(idOf("Plan.md"))).toBe(true);
    expect(w.editor.value).toBe("Plan\n");
    w.type("Plan\nA");
    await vi.advanceTimersByTimeAsync(300);
    w.type("Plan\nAB");
    await vi.advanceTimersByTimeAsync(kAutosaveMs - 1);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("Plan\n");
    await vi.advanceTimersByTimeAsync(1);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("Plan\nAB");
    const writes = w.world.disk.calls.filter((call) => call.command === "vault_write");
    expect(writes).toHaveLength(1);
    expect(typeof writes[0]!.args.expectedMtime).toBe("number");
  });

  it("writes the text the editor's autosave hands in, never the editor's text read back", async () => {
    const w = openWindow({ "Plan.md": "Plan\n" }, undefined, { autosave: false });
    await w.session.open(idOf("Plan.md"));
    w.type("Plan\nsaved by the wait");
    // The user typed on while the wait's save was on its way: the save writes its own text, and
    // the newer typing is the next save's.
    w.editor.value = "Plan\nsaved by the wait, and more";
    expect(await sessionSaveTarget(w.session).save("Plan\nsaved by the wait")).toEqual({
      ok: true,
    });
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("Plan\nsaved by the wait");
  });

  it("sends the time it last saw, keeps it through a refused write, and moves on to each answered time", async () => {
    const w = openWindow({ "Plan.md": "Plan\n" }, undefined, { autosave: false });
    const opened = w.world.disk.modified(kFolderA, "Plan.md");
    await w.session.open(idOf("Plan.md"));
    const sent = () =>
      w.world.disk.calls
        .filter((call) => call.command === "vault_write")
        .map((call) => call.args.expectedMtime);
    w.type("Plan\none");
    expect(await w.session.save()).toBe(true);
    const first = w.world.disk.modified(kFolderA, "Plan.md");
    w.world.disk.writeOutside(kFolderA, "Plan.md", "Plan\nelsewhere");
    w.type("Plan\ntwo");
    expect(await w.session.save()).toBe(false);
    expect(w.session.view().conflict).toBe(true);
    w.type("Plan\nthree");
    expect(await w.session.save()).toBe(false);
    expect(sent()).toEqual([opened, first, first]);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("Plan\nelsewhere");
  });

  it("has no wait of its own: an edit is written only when asked, and switching notes still saves it", async () => {
    const w = openWindow({ "Plan.md": "Plan\n", "b.md": "B" }, undefined, { autosave: false });
    await w.session.refresh();
    await w.session.open(idOf("Plan.md"));
    w.type("Plan\nA");
    await vi.advanceTimersByTimeAsync(kAutosaveMs * 5);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("Plan\n");
    expect(await w.session.save()).toBe(true);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("Plan\nA");
    w.type("Plan\nAB");
    expect(await w.session.open(idOf("b.md"))).toBe(true);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("Plan\nAB");
    // Nothing typed in b.md: leaving it writes nothing.
    expect(await w.session.save()).toBe(true);
    expect(w.world.disk.calls.filter((call) => call.command === "vault_write")).toHaveLength(2);
  });

  it("an outside change caught at the save opens the bar; Keep writes without the test, and the next save passes", async () => {
    const w = openWindow({ "Plan.md": "Plan\n" });
    await w.session.open(idOf("Plan.md"));
    w.world.disk.writeOutside(kFolderA, "Plan.md", "theirs");
    w.type("Plan\nmine");
    expect(await w.session.save()).toBe(false);
    expect(w.session.view().conflict).toBe(true);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("theirs");
    expect(w.editor.value).toBe("Plan\nmine");

    await w.session.keepMyVersion();
    expect(w.session.view().conflict).toBe(false);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("Plan\nmine");
    w.type("Plan\nmine\nmore");
    expect(await w.session.save()).toBe(true);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("Plan\nmine\nmore");
  });

  it("Use disk version drops the edit, cancels the autosave and shows the file's text", async () => {
    const w = openWindow({ "Plan.md": "Plan\n" });
    await w.session.open(idOf("Plan.md"));
    w.world.disk.writeOutside(kFolderA, "Plan.md", "theirs");
    w.type("Plan\nmine");
    await w.session.save();
    w.type("Plan\nmine!");
    await w.session.useDiskVersion();
    expect([w.editor.value, w.session.view().conflict]).toEqual(["theirs", false]);
    await vi.advanceTimersByTimeAsync(kAutosaveMs * 2);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("theirs");
    w.type("theirs, then mine");
    expect(await w.session.save()).toBe(true);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("theirs, then mine");
  });

  it("a refresh that lands while the save is in flight raises no conflict with the window's own write", async () => {
    const w = openWindow({ "Plan.md": "Plan\n" });
    await w.session.refresh();
    await w.session.open(idOf("Plan.md"));
    const held = w.world.disk.hold("vault_write", { afterRunning: true });
    w.type("Plan\nmine");
    const saving = w.session.save();
    await held.arrived;
    // The file is written; the listing already shows its new time, the answer has not come.
    await w.session.refresh();
    expect(w.session.view().notes[0]!.updatedAt).toBe(w.world.disk.modified(kFolderA, "Plan.md"));
    expect(w.session.view().conflict).toBe(false);
    held.release();
    expect(await saving).toBe(true);
    await settle();
    expect(w.session.view().conflict).toBe(false);
    expect(w.editor.value).toBe("Plan\nmine");
    // And the next save is not refused either.
    w.type("Plan\nmine 2");
    expect(await w.session.save()).toBe(true);
  });

  it("a refresh after an outside write reloads an unchanged note, and opens the bar over local edits", async () => {
    const w = openWindow({ "Plan.md": "Plan\n" });
    await w.session.refresh();
    await w.session.open(idOf("Plan.md"));
    w.world.disk.writeOutside(kFolderA, "Plan.md", "theirs 1");
    await w.session.refresh();
    await settle();
    expect([w.editor.value, w.session.view().conflict]).toEqual(["theirs 1", false]);

    w.type("theirs 1, mine");
    w.world.disk.writeOutside(kFolderA, "Plan.md", "theirs 2");
    await w.session.refresh();
    expect([w.editor.value, w.session.view().conflict]).toEqual(["theirs 1, mine", true]);
  });

  it("a failed write keeps the edit pending and the text on screen, and the next save writes it", async () => {
    const w = openWindow({ "Plan.md": "Plan\n" });
    await w.session.open(idOf("Plan.md"));
    const blocked = w.world.disk.fail(
      "vault_write",
      kFolderA,
      "Plan.md",
      "write failed: Is a directory (os error 21)",
    );
    w.type("Plan\nkeep me");
    await vi.advanceTimersByTimeAsync(kAutosaveMs);
    expect(w.session.view().status).toBe("Couldn't save — something went wrong. Try again.");
    expect(w.editor.value).toBe("Plan\nkeep me");
    blocked.clear();
    // Nothing new was typed: the pending edit alone makes the menu's save write.
    expect(await w.session.save()).toBe(true);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("Plan\nkeep me");
    expect(w.session.view().status).toBeNull();
  });

  it("a permission failure is not worded as a sign-in problem", async () => {
    const w = openWindow({ "Plan.md": "Plan\n" });
    await w.session.open(idOf("Plan.md"));
    w.world.disk.fail(
      "vault_write",
      kFolderA,
      "Plan.md",
      "write failed: Permission denied (os error 13)",
    );
    w.type("x");
    await w.session.save();
    expect(w.session.view().status).not.toMatch(/sign in/);
  });

  it("does not leave a note whose save failed", async () => {
    const w = openWindow({ "Plan.md": "Plan\n", "Other.md": "o" });
    await w.session.open(idOf("Plan.md"));
    w.world.disk.fail(
      "vault_write",
      kFolderA,
      "Plan.md",
      "write failed: No space left on device (os error 28)",
    );
    w.type("unsaved");
    expect(await w.session.open(idOf("Other.md"))).toBe(false);
    expect([w.session.view().open?.id, w.editor.value]).toEqual([idOf("Plan.md"), "unsaved"]);
  });

  it("leaves a note whose save failed once the user chose to discard, and writes nothing of it", async () => {
    const w = openWindow({ "Plan.md": "Plan\n", "Other.md": "o" });
    await w.session.open(idOf("Plan.md"));
    w.world.disk.fail(
      "vault_write",
      kFolderA,
      "Plan.md",
      "write failed: No space left on device (os error 28)",
    );
    w.type("unsaved");
    expect(await w.session.save()).toBe(false);
    w.session.discardPending();
    expect(await w.session.open(idOf("Other.md"))).toBe(true);
    expect([w.session.view().open?.id, w.editor.value]).toEqual([idOf("Other.md"), "o"]);
    await vi.advanceTimersByTimeAsync(kAutosaveMs * 2);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("Plan\n");
  });
});

describe("the file name following the title", () => {
  it.each([
    ["Untitled", "", true],
    ["Untitled-3", "anything", true],
    ["Plan", "# Plan\n", true],
    ["Pla", "Plan", true],
    ["Groceries", "# Plan", false],
  ])("a note %s holding %j follows: %s", (stem, text, follows) => {
    expect(followsTitle(stem, text)).toBe(follows);
  });

  it("renames Untitled 1200 ms after the save, to a free name beside an untouched Plan.md", async () => {
    const w = openWindow({ "Untitled.md": "", "Plan.md": "the other plan" });
    await w.session.refresh();
    await w.session.open(idOf("Untitled.md"));
    w.type("# Plan\n");
    expect(w.session.view().notes.find((note) => note.id === idOf("Untitled.md"))?.title).toBe(
      "Plan",
    );
    await vi.advanceTimersByTimeAsync(kAutosaveMs + kFollowMs - 1);
    expect(w.world.disk.paths(kFolderA)).toEqual(["Plan.md", "Untitled.md"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(w.world.disk.paths(kFolderA)).toEqual(["Plan-2.md", "Plan.md"]);
    expect(w.world.disk.text(kFolderA, "Plan.md")).toBe("the other plan");
    expect(w.world.disk.text(kFolderA, "Plan-2.md")).toBe("# Plan\n");
    expect(w.session.view().open?.id).toBe(idOf("Plan-2.md"));

    // The watcher's pair of this rename moves nothing more, and the open note stays.
    const born = (await w.world.times.timesOf(kFolderA)).get(idOf("Plan-2.md"));
    expect(born).toBeDefined();
    await w.session.handleBatch(kRootA, kFolderA, {
      vault: kFolderA,
      paths: [],
      renames: [{ from: "Untitled.md", to: "Plan-2.md" }],
    });
    expect(w.session.view().open?.id).toBe(idOf("Plan-2.md"));
    expect((await w.world.times.timesOf(kFolderA)).get(idOf("Plan-2.md"))).toBe(born);
    // Typing goes on into the renamed file.
    w.type("# Plan\nmore");
    await vi.advanceTimersByTimeAsync(kAutosaveMs);
    expect(w.world.disk.text(kFolderA, "Plan-2.md")).toBe("# Plan\nmore");
  });

  it("the list entry's title follows the typing at once, and typing that keeps the title leaves the list alone", async () => {
    const w = openWindow({ "Untitled.md": "", "Other.md": "" });
    await w.session.refresh();
    await w.session.open(idOf("Untitled.md"));
    w.type("# Plan\n");
    const entry = () =>
      w.session.view().notes.find((note) => note.id === idOf("Untitled.md"))?.title;
    expect(entry()).toBe("Plan");
    const list = w.session.view().notes;
    w.type("# Plan\nbody");
    expect(w.session.view().notes).toBe(list);
  });

  it("a refresh before the rename keeps the typed title in the list, and the renamed file's name follows", async () => {
    const w = openWindow({ "Untitled.md": "", "Other.md": "" });
    await w.session.refresh();
    await w.session.open(idOf("Untitled.md"));
    const titles: string[] = [];
    w.session.subscribe(() => {
      const title = w.session
        .view()
        .notes.find(
          (note) => note.id === idOf("Untitled.md") || note.id === idOf("Zebra.md"),
        )?.title;
      if (title !== undefined && title !== titles[titles.length - 1]) titles.push(title);
    });
    w.type("Zebra");
    await vi.advanceTimersByTimeAsync(kAutosaveMs);
    // The watcher's batch of that save: the listing still names the file Untitled.
    await w.session.handleBatch(kRootA, kFolderA, {
      vault: kFolderA,
      paths: ["Untitled.md"],
      renames: [],
    });
    await settle();
    expect(w.session.view().notes.find((note) => note.id === idOf("Untitled.md"))?.title).toBe(
      "Zebra",
    );
    await vi.advanceTimersByTimeAsync(kFollowMs);
    expect(w.session.view().open?.id).toBe(idOf("Zebra.md"));
    await w.session.refresh();
    expect(titles).toEqual(["Zebra"]);
  });

  it("a second save restarts the wait, and the rename takes the newer title", async () => {
    const w = openWindow({ "Untitled.md": "" });
    await w.session.open(idOf("Untitled.md"));
    w.type("# Plan");
    await vi.advanceTimersByTimeAsync(kAutosaveMs + 500);
    w.type("# Plans");
    await vi.advanceTimersByTimeAsync(kAutosaveMs + kFollowMs - 1);
    expect(w.world.disk.paths(kFolderA)).toEqual(["Untitled.md"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(w.world.disk.paths(kFolderA)).toEqual(["Plans.md"]);
  });

  it("saves typing pending when it runs, and a newer title from that save wins", async () => {
    const w = openWindow({ "Untitled.md": "" });
    await w.session.open(idOf("Untitled.md"));
    w.type("# Plan");
    await vi.advanceTimersByTimeAsync(kAutosaveMs + kFollowMs - 100);
    w.type("# Plans");
    await vi.advanceTimersByTimeAsync(100);
    // The follow's own save wrote "# Plans" and scheduled again; the older rename gave way.
    expect(w.world.disk.paths(kFolderA)).toEqual(["Untitled.md"]);
    expect(w.world.disk.text(kFolderA, "Untitled.md")).toBe("# Plans");
    await vi.advanceTimersByTimeAsync(kFollowMs);
    expect(w.world.disk.paths(kFolderA)).toEqual(["Plans.md"]);
  });

  it.each([
    [
      "an input method composing at the save",
      "before",
      (w: TestWindow): void => {
        w.editor.composing = true;
      },
    ],
    [
      "the rename field open",
      "after",
      (w: TestWindow): void => {
        w.editor.renameOpen = true;
      },
    ],
    [
      "the current folder changed",
      "after",
      (w: TestWindow): void => {
        w.folderPath.value = "/elsewhere";
      },
    ],
  ] as const)("is blocked by %s", async (_, when, block) => {
    const w = openWindow({ "Untitled.md": "" });
    await w.session.open(idOf("Untitled.md"));
    w.type("# Plan");
    if (when === "before") block(w);
    await vi.advanceTimersByTimeAsync(kAutosaveMs);
    if (when === "after") block(w);
    await vi.advanceTimersByTimeAsync(kFollowMs * 2);
    expect(w.world.disk.paths(kFolderA)).toEqual(["Untitled.md"]);
    expect(w.world.disk.text(kFolderA, "Untitled.md")).toBe("# Plan");
  });

  it("is cancelled by opening another note, and never follows a name the user chose", async () => {
    const w = openWindow({ "Untitled.md": "", "Groceries.md": "# Shopping" });
    await w.session.open(idOf("Untitled.md"));
    w.type("# Plan");
    await vi.advanceTimersByTimeAsync(kAutosaveMs);
    await w.session.open(idOf("Groceries.md"));
    w.type("# Shopping list");
    await vi.advanceTimersByTimeAsync(kAutosaveMs + kFollowMs * 2);
    expect(w.world.disk.paths(kFolderA)).toEqual(["Groceries.md", "Untitled.md"]);
  });

  it("stops following when the rename answers the old id", async () => {
    let renames = 0;
    const w = openWindow({ "Notes.md": "Notes" }, (store) => ({
      ...store,
      rename: async (id: string) => {
        renames++;
        return id;
      },
    }));
    await w.session.open(idOf("Notes.md"));
    w.type("Notes about 50% off");
    await vi.advanceTimersByTimeAsync(kAutosaveMs + kFollowMs);
    expect(renames).toBe(1);
    w.type("Notes about 60% off");
    await vi.advanceTimersByTimeAsync(kAutosaveMs + kFollowMs * 2);
    expect(renames).toBe(1);
  });
});

describe("change batches and the refresh", () => {
  it("handles batches one at a time in order, the first slow; ink files move, a missing one is nothing", async () => {
    const w = openWindow({
      "paper.pdf": "%PDF",
      ".orvane4/ink/docs__paper.pdf.json": '{"ink":1}',
      "b.md": "",
    });
    w.world.disk.renameOutside(kFolderA, "paper.pdf", "docs/paper.pdf");
    w.world.disk.renameOutside(kFolderA, "b.md", "c.md");
    const slow = w.world.disk.hold("vault_move");
    // The ink of the first PDF is under its old name: the second pair's ink is missing.
    w.world.disk.renameOutside(
      kFolderA,
      ".orvane4/ink/docs__paper.pdf.json",
      ".orvane4/ink/paper.pdf.json",
    );
    const first = w.session.handleBatch(kRootA, kFolderA, {
      vault: kFolderA,
      paths: [],
      renames: [{ from: "paper.pdf", to: "docs/paper.pdf" }],
    });
    const second = w.session.handleBatch(kRootA, kFolderA, {
      vault: kFolderA,
      paths: [],
      renames: [
        { from: "b.md", to: "c.md" },
        { from: "gone.pdf", to: "moved.pdf" },
      ],
    });
    await slow.arrived;
    await settle();
    expect(w.renames).toEqual([]);
    slow.release();
    await Promise.all([first, second]);
    expect(w.renames.map((detail) => [detail.from, detail.to])).toEqual([
      [idOf("paper.pdf"), idOf("docs/paper.pdf")],
      [idOf("b.md"), idOf("c.md")],
      [idOf("gone.pdf"), idOf("moved.pdf")],
    ]);
    expect(w.world.disk.text(kFolderA, ".orvane4/ink/docs__paper.pdf.json")).toBe('{"ink":1}');
    expect(w.logs).toEqual([]);
  });

  it("logs an ink move that fails for another reason and goes on with the pair", async () => {
    const w = openWindow({
      "a.pdf": "",
      ".orvane4/ink/a.pdf.json": "{}",
      ".orvane4/ink/b.pdf.json": "taken",
    });
    await w.session.handleBatch(kRootA, kFolderA, {
      vault: kFolderA,
      paths: [],
      renames: [{ from: "a.pdf", to: "b.pdf" }],
    });
    expect(String(w.logs[0]?.[1])).toBe("destination already exists");
    expect(w.renames).toHaveLength(1);
  });

  it("does nothing for a root that left the registry or moved", async () => {
    const w = openWindow({ "b.md": "" });
    w.roots.splice(0, 1, { ...root, path: "/moved" });
    await w.session.handleBatch(kRootA, kFolderA, {
      vault: kFolderA,
      paths: [],
      renames: [{ from: "b.md", to: "c.md" }],
    });
    expect(w.renames).toEqual([]);
    expect(w.world.disk.calls.filter((call) => call.command === "vault_list")).toEqual([]);
  });

  it("an outside rename of the open note moves it with its creation time; the list keeps one entry", async () => {
    const w = openWindow({ "trips/Lisbon.md": "Lisbon" });
    await w.session.refresh();
    await w.session.open(idOf("trips/Lisbon.md"));
    const born = (await w.world.times.timesOf(kFolderA)).get(idOf("trips/Lisbon.md"));
    w.world.disk.renameOutside(kFolderA, "trips/Lisbon.md", "trips/Porto.md");
    await w.session.handleBatch(kRootA, kFolderA, {
      vault: kFolderA,
      paths: [],
      renames: [{ from: "trips/Lisbon.md", to: "trips/Porto.md" }],
    });
    await settle();
    expect(w.session.view().open).toMatchObject({ id: idOf("trips/Porto.md"), title: "Porto" });
    expect(w.session.view().notes.map((note) => [note.id, note.createdAt])).toEqual([
      [idOf("trips/Porto.md"), born],
    ]);
    w.type("Lisbon, now Porto");
    expect(await w.session.save()).toBe(true);
    expect(w.world.disk.text(kFolderA, "trips/Porto.md")).toBe("Lisbon, now Porto");
  });

  it("coalesces refreshes: one running, one waiting, however many batches arrive", async () => {
    const w = openWindow({ "a.md": "" });
    const held = w.world.disk.hold("vault_list");
    const batches = Array.from({ length: 6 }, () =>
      w.session.handleBatch(kRootA, kFolderA, { vault: kFolderA, paths: ["a.md"], renames: [] }),
    );
    await Promise.all(batches);
    await held.arrived;
    held.release();
    await settle();
    await w.session.refresh();
    expect(w.world.disk.calls.filter((call) => call.command === "vault_list")).toHaveLength(3);
  });

  it("a refresh that changes nothing replaces nothing", async () => {
    const w = openWindow({ "a.md": "", "b.md": "" });
    await w.session.refresh();
    const before = w.session.view().notes;
    let published = 0;
    w.session.subscribe(() => published++);
    await w.session.refresh();
    expect(w.session.view().notes).toBe(before);
    expect(published).toBe(0);
  });

  it("a fresh listing is published only when it shows something else", async () => {
    // Each listing answers new records, as a store without a kept listing does.
    const edits = { list: (records: NoteRecord[]) => records };
    const copying = (store: NoteStore): NoteStore => ({
      ...store,
      list: async () => edits.list((await store.list()).map((record) => ({ ...record }))),
    });
    const w = openWindow({ "a.md": "", "b.md": "" }, copying);
    await w.session.refresh();
    const cases: [string, (records: NoteRecord[]) => NoteRecord[], boolean][] = [
      ["the same notes, new records", (records) => records, false],
      ["a note not shown changed", (records) => records.map((r) => ({ ...r, rev: 9 })), false],
      ["a title", (records) => [{ ...records[0]!, title: "Other" }, ...records.slice(1)], true],
      ["a time", (records) => [{ ...records[0]!, updatedAt: -1 }, ...records.slice(1)], true],
      ["an id", (records) => [{ ...records[0]!, id: idOf("c.md") }, ...records.slice(1)], true],
      ["one note fewer", (records) => records.slice(1), true],
    ];
    for (const [what, change, replaced] of cases) {
      edits.list = (records) => records;
      await w.session.refresh();
      const before = w.session.view().notes;
      edits.list = change;
      await w.session.refresh();
      expect([what, w.session.view().notes !== before]).toEqual([what, replaced]);
    }
  });

  it("opens a waiting note once the list holds it", async () => {
    const w = openWindow({});
    w.session.openWhenListed(idOf("New.md"));
    await w.session.refresh();
    expect(w.session.view().open).toBeNull();
    w.world.disk.writeOutside(kFolderA, "New.md", "fresh");
    await w.session.refresh();
    await settle();
    expect([w.session.view().open?.id, w.editor.value]).toEqual([idOf("New.md"), "fresh"]);
  });
});

describe("the user's own rename and delete", () => {
  it("renames a PDF with its ink file, and deletes a note with its creation time", async () => {
    const w = openWindow({
      "paper.pdf": "%PDF",
      ".orvane4/ink/paper.pdf.json": '{"s":1}',
      "old.md": "x",
    });
    await w.session.refresh();
    expect(await w.session.renameNote(idOf("paper.pdf"), "Thesis")).toBe(true);
    expect(w.world.disk.paths(kFolderA)).toEqual([
      ".orvane4/ink/Thesis.pdf.json",
      "Thesis.pdf",
      "old.md",
    ]);
    expect(w.world.disk.text(kFolderA, ".orvane4/ink/Thesis.pdf.json")).toBe('{"s":1}');
    expect(w.session.view().notes.some((note) => note.id === idOf("Thesis.pdf"))).toBe(true);

    await w.session.open(idOf("old.md"));
    expect(await w.session.deleteNote(idOf("old.md"))).toBe(true);
    expect(w.session.view().open).toBeNull();
    expect((await w.world.times.timesOf(kFolderA)).has(idOf("old.md"))).toBe(false);
    expect(await w.session.deleteNote(idOf("old.md"))).toBe(false);
    expect(w.session.view().status).toBe(
      "Couldn't delete the note — the file isn't in its folder any more.",
    );
    expect(await w.session.renameNote(idOf("gone.md"), "x")).toBe(false);
    expect(w.session.view().status).toMatch(/^Couldn't rename the note — /);
  });
});

describe("a disconnected folder's open note", () => {
  it("is emptied from the editor without a write, and another note is left alone", async () => {
    const w = openWindow({ "a.md": "A", "b.md": "B" });
    await w.session.open(idOf("a.md"));
    w.session.closeIfOpen(idOf("b.md"));
    expect(w.session.view().open?.id).toBe(idOf("a.md"));
    const writes = w.world.disk.calls.filter((call) => call.command === "vault_write").length;
    w.session.closeIfOpen(idOf("a.md"));
    expect([w.session.view().open, w.editor.value]).toEqual([null, ""]);
    expect(w.world.disk.calls.filter((call) => call.command === "vault_write")).toHaveLength(
      writes,
    );
  });
});

describe("opening", () => {
  it("a later open wins over an earlier one still reading its note", async () => {
    const w = openWindow({ "a.md": "A", "b.md": "B" });
    const slow = w.world.disk.hold("vault_read");
    const first = w.session.open(idOf("a.md"));
    await slow.arrived;
    const second = w.session.open(idOf("b.md"));
    slow.release();
    expect(await first).toBe(false);
    expect(await second).toBe(true);
    expect([w.session.view().open?.id, w.editor.value]).toEqual([idOf("b.md"), "B"]);
  });

  it("opens outside files with the system and shows a failure as Could not open file", async () => {
    const w = openWindow({ "photo.png": "" });
    expect(await w.session.open(idOf("photo.png"))).toBe(true);
    expect(
      w.world.disk.calls
        .filter((call) => call.command === "vault_open")
        .map((call) => call.args.path),
    ).toEqual(["photo.png"]);
    expect(w.session.view().open).toBeNull();
    w.world.disk.fail("vault_open", kFolderA, "photo.png", "open failed: no handler");
    await w.session.open(idOf("photo.png"));
    expect(w.session.view().status).toBe("Could not open file");
  });

  it("opens data and code as text and a PDF without reading it", async () => {
    const w = openWindow({ "c.json": "{}", "paper.pdf": "%PDF" });
    await w.session.refresh();
    await w.session.open(idOf("c.json"));
    expect([w.session.view().open?.kind, w.editor.value]).toEqual(["data", "{}"]);
    await w.session.open(idOf("paper.pdf"));
    expect(w.session.view().open?.kind).toBe("pdf");
    expect(
      w.world.disk.calls
        .filter((call) => call.command === "vault_read")
        .map((call) => call.args.path),
    ).toEqual(["c.json"]);
  });

  it("a note that is gone says so in the words of a local folder, and one outside any folder is not here", async () => {
    const w = openWindow({ "a.md": "A" });
    await w.session.open(idOf("a.md"));
    expect(await w.session.open(idOf("sub/gone.md"))).toBe(false);
    expect(w.session.view().status).toBe(
      "That note isn't in its folder any more — it may have been moved or deleted.",
    );
    expect(missingNoteText("browser-note-1")).toBe("That note isn't here.");
    expect(w.session.view().open?.id).toBe(idOf("a.md"));
  });

  it("opening the open note again keeps its unsaved typing", async () => {
    const w = openWindow({ "a.md": "A" });
    await w.session.open(idOf("a.md"));
    w.type("A, typed");
    expect(await w.session.open(idOf("a.md"))).toBe(true);
    expect(w.editor.value).toBe("A, typed");
    await vi.advanceTimersByTimeAsync(kAutosaveMs);
    expect(w.world.disk.text(kFolderA, "a.md")).toBe("A, typed");
  });
});
