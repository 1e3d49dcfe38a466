import { describe, expect, it } from "vitest";
import { systemClock } from "../../native";
import type { FolderRoot } from "../../roots";
import { kFolderA, kFolderB, kRootA, kRootB, noteWorld } from "../testing/world";
import { createNotesController } from "./notes-controller";

const rootA: FolderRoot = {
  id: kRootA,
  path: kFolderA,
  name: "Notes",
  sync: false,
  state: "local",
};
const rootB: FolderRoot = {
  id: kRootB,
  path: kFolderB,
  name: "Work",
  sync: false,
  state: "unavailable",
};

function rootsSource(initial: FolderRoot[]) {
  let view = { roots: initial, selectedId: null as string | null };
  const listeners = new Set<() => void>();
  return {
    view: () => view,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    set(roots: FolderRoot[]) {
      view = { ...view, roots };
      for (const listener of listeners) listener();
    },
  };
}

const editor = {
  text: () => "",
  setText: () => {},
  composing: () => false,
  renameFieldOpen: () => false,
};

const until = async (probe: () => boolean) => {
  for (let k = 0; k < 200 && !probe(); k++) await new Promise((done) => setTimeout(done, 5));
  expect(probe()).toBe(true);
};

describe("the window's notes, wired", () => {
  it("lists the notes of each available root, and a batch handed on by the roots refreshes the list", async () => {
    const world = noteWorld({}, { memoryTimes: true });
    world.disk.addFolder(kFolderA, { "a.md": "" });
    world.disk.addFolder(kFolderB, { "gone.md": "" });
    const roots = rootsSource([rootA, rootB]);
    const notes = createNotesController({
      editor,
      roots,
      storeDeps: world.deps,
      vault: world.disk.vault,
      times: world.times,
      account: null,
      platform: "desktop",
      clock: systemClock,
    });
    notes.start();
    await until(() => notes.session.view().notes.length === 1);
    expect(notes.session.view().notes[0]!.id).toBe(`fr:${kRootA}/a.md`);
    // The controller watches nothing itself: the window's roots manager does.
    expect(world.disk.calls.some((call) => call.command.startsWith("vault_watch_"))).toBe(false);

    world.disk.writeOutside(kFolderA, "b.md", "new");
    await notes.session.handleBatch(kRootA, kFolderA, {
      vault: kFolderA,
      paths: ["b.md"],
      renames: [],
    });
    await until(() => notes.session.view().notes[0]?.id === `fr:${kRootA}/b.md`);
    notes.dispose();
  });

  it("a root whose folder moved keeps its notes' creation times under the new path", async () => {
    const world = noteWorld({}, { memoryTimes: true });
    world.disk.addFolder(kFolderA, { "a.md": "" });
    const roots = rootsSource([rootA]);
    const notes = createNotesController({
      editor,
      roots,
      storeDeps: world.deps,
      vault: world.disk.vault,
      times: world.times,
      account: null,
      platform: "web",
      clock: systemClock,
    });
    notes.start();
    await until(() => notes.session.view().notes.length === 1);
    const born = notes.session.view().notes[0]!.createdAt;
    world.disk.addFolder("/home/u/Moved", { "a.md": "" });
    world.disk.writeOutside("/home/u/Moved", "a.md", "later");
    roots.set([{ ...rootA, path: "/home/u/Moved" }]);
    await until(
      () =>
        notes.session.view().notes[0]?.updatedAt === world.disk.modified("/home/u/Moved", "a.md"),
    );
    expect(notes.session.view().notes[0]!.createdAt).toBe(born);
    notes.dispose();
  });
});
