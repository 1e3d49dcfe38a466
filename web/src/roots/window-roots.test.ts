import { describe, expect, it } from "vitest";
import { kFolderAlreadyConnectedText } from "./connect";
import { world } from "./testing/pages";
import { createRootsController } from "./window-roots";

const NOTES = "/home/ada/notes";

function controller(options: { pick?: string | null; pickFails?: string; desktop?: boolean } = {}) {
  const w = world();
  w.disk.addFolder(NOTES, { "a.md": "# A", "trips/b.md": "# B", "odd\\name.md": "x" });
  const roots = createRootsController({
    roots: w.page(),
    pickVaultDialog: async () => {
      if (options.pickFails) throw options.pickFails;
      return options.pick === undefined ? NOTES : options.pick;
    },
    desktop: options.desktop ?? true,
  });
  return { w, roots };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

describe("the window's folder roots", () => {
  // The root's notes are the note list's (src/notes/window); the folder list lists no files.
  it("connects the chosen folder and selects it", async () => {
    const { roots } = controller();
    await roots.start();
    await roots.addFolderByDialog();
    await settle();
    const view = roots.view();
    const id = view.roots[0]!.id;
    expect(view.selectedId).toBe(id);
    expect(view.error).toBeNull();
    expect(view.roots[0]!.path).toBe(NOTES);
  });

  it("does nothing when the chooser is cancelled, and shows a chooser failure", async () => {
    const cancelled = controller({ pick: null });
    await cancelled.roots.start();
    await cancelled.roots.addFolderByDialog();
    expect(cancelled.roots.view()).toMatchObject({ roots: [], error: null });
    expect(cancelled.w.disk.calls).toEqual([]);

    const failing = controller({ pickFails: "not supported on this platform" });
    await failing.roots.start();
    await failing.roots.addFolderByDialog();
    expect(failing.roots.view().error).toBe("not supported on this platform");
  });

  it("shows a refused connect and clears it on the next action", async () => {
    const { w, roots } = controller();
    w.disk.addFolder(`${NOTES}/trips`);
    await roots.start();
    await roots.addFolder(NOTES);
    await expect(roots.addFolder(`${NOTES}/trips`)).rejects.toThrow(kFolderAlreadyConnectedText);
    expect(roots.view().error).toBe(kFolderAlreadyConnectedText);
    await roots.addFolder(NOTES);
    expect(roots.view().error).toBeNull();
    expect(roots.view().roots).toHaveLength(1);
  });

  it("starts with the migrated former folder, and with an empty list and the reason for a broken registry", async () => {
    const { w, roots } = controller();
    w.storage.setItem("orvane4:vault", NOTES);
    await roots.start();
    expect(roots.view()).toMatchObject({ ready: true, roots: [{ path: NOTES, state: "local" }] });

    const broken = controller();
    broken.w.storage.setItem("orvane4:roots", '{"not":"a list"}');
    await broken.roots.start();
    expect(broken.roots.view()).toMatchObject({ ready: true, roots: [], error: "Invalid folder registry" });
  });

  it("keeps off the registry outside the desktop", async () => {
    const { w, roots } = controller({ desktop: false });
    w.storage.setItem("orvane4:vault", NOTES);
    await roots.start();
    expect(roots.view()).toMatchObject({ ready: true, roots: [] });
    expect(w.storage.getItem("orvane4:roots")).toBeNull();
  });
});

describe("the registry as the window's hand-offs see it", () => {
  it("follows a root another window connected", async () => {
    const { w, roots } = controller();
    await roots.start();
    expect(roots.registry()).toEqual([]);
    await w.page().connectFolder(NOTES);
    expect(roots.registry()).toMatchObject([{ path: NOTES }]);
    expect(roots.view().roots).toMatchObject([{ path: NOTES }]);
  });
});
