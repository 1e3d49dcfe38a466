import { describe, expect, it } from "vitest";
import type { NoteRecord } from "../docmodel";
import type { FolderRoot } from "../roots";
import { memoryStorage } from "../roots/testing/memory-storage";
import { combineNoteStores } from "./combined-store";
import { localNoteStore } from "./local-store";
import type { NoteStore } from "./stores";
import { kFolderA, kFolderB, kRootA, kRootB, noteWorld, storeOf } from "./testing/world";

const rootA: FolderRoot = {
  id: kRootA,
  path: kFolderA,
  name: "Notes",
  sync: true,
  state: "synced",
};
const rootB: FolderRoot = { id: kRootB, path: kFolderB, name: "Work", sync: false, state: "local" };
const kOtherRoot = "0c0c0c0c-0000-4000-8000-00000000000c";

const note = (id: string, updatedAt: number, markdown = ""): NoteRecord => ({
  id,
  title: id,
  markdown,
  createdAt: 1,
  updatedAt,
  rev: 1,
});

function accountWith(records: NoteRecord[]): NoteStore & { records: NoteRecord[] } {
  const storage = memoryStorage({ "orvane4:docs": JSON.stringify(records) });
  return Object.assign(
    localNoteStore(() => storage),
    { records },
  );
}

const failing: NoteStore = {
  list: () => Promise.reject(new Error("list failed")),
  get: async () => null,
  put: () => Promise.reject(new Error("nope")),
  remove: () => Promise.reject(new Error("nope")),
};

describe("the combined store", () => {
  it("merges account and folder lists by id, newest first; a folder record beats the account's", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "Plan.md": "disk" });
    const folderId = `fr:${kRootA}/Plan.md`;
    const account = accountWith([
      note("acct-1", 5),
      note(folderId, 9_000_000_000_000, "stale copy"),
    ]);
    const combined = combineNoteStores({
      account,
      folders: [{ root: rootA, store: storeOf(world) }],
    });
    const listed = await combined.list();
    expect(listed.map((record) => record.id)).toEqual([folderId, "acct-1"]);
    expect(listed[0]!.updatedAt).toBe(world.disk.modified(kFolderA, "Plan.md"));
  });

  it("drops a failing folder store, but a failing account list fails the call", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "Plan.md": "disk" });
    const good = { root: rootA, store: storeOf(world) };
    const withBadFolder = combineNoteStores({
      account: accountWith([note("a", 1)]),
      folders: [good, { root: rootB, store: failing }],
    });
    expect((await withBadFolder.list()).map((record) => record.id)).toEqual([
      `fr:${kRootA}/Plan.md`,
      "a",
    ]);
    expect((await withBadFolder.search("disk")).map((hit) => hit.id)).toEqual([
      `fr:${kRootA}/Plan.md`,
    ]);
    await expect(combineNoteStores({ account: failing, folders: [good] }).list()).rejects.toThrow(
      "list failed",
    );
  });

  it("routes ids: folder ids to their root, unknown roots read-only, other ids to the account", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "Plan.md": "disk" });
    const elsewhere = `fr:${kOtherRoot}/Far.md`;
    const account = accountWith([note(elsewhere, 3, "synced copy"), note("acct", 2)]);
    const combined = combineNoteStores({
      account,
      folders: [{ root: rootA, store: storeOf(world) }],
    });
    expect((await combined.get(`fr:${kRootA}/Plan.md`))?.markdown).toBe("disk");
    expect((await combined.get(elsewhere))?.markdown).toBe("synced copy");
    for (const attempt of [
      combined.put(note(elsewhere, 4)),
      combined.remove(elsewhere),
      combined.writeText(elsewhere, "x", null),
      combined.rename(elsewhere, "x"),
    ]) {
      await expect(attempt).rejects.toThrow("folder_read_only");
    }
    expect(() => combined.storeFor("fr:nope")).toThrow("Invalid folder document");
    expect(() => combineNoteStores({ account: null, folders: [] }).storeFor("acct")).toThrow(
      "Document store unavailable",
    );
    await expect(combined.rename("acct", "x")).rejects.toThrow("This root does not rename files");
    expect([
      combined.canWrite(`fr:${kRootA}/x.md`),
      combined.canWrite(elsewhere),
      combined.canWrite("acct"),
    ]).toEqual([true, false, true]);
    expect([combined.canRename(`fr:${kRootA}/x.md`), combined.canRename("acct")]).toEqual([
      true,
      false,
    ]);
    expect(combined.capabilityFor(`fr:${kRootA}/x.md`)).toEqual({
      local: true,
      writable: true,
      synced: true,
      account: false,
    });
    expect(combined.capabilityFor(elsewhere)).toEqual({
      local: false,
      writable: false,
      synced: true,
      account: false,
    });
    expect(combined.capabilityFor("acct")).toEqual({
      local: false,
      writable: true,
      synced: true,
      account: true,
    });
    expect(combined.rootFor(`fr:${kRootA}/x.md`)).toBe(rootA);
    expect(combined.rootFor("acct")).toBeNull();
  });

  it("writes text into a store without writeText: missing note, conflict, then a touched record", async () => {
    const account = accountWith([note("acct", 100, "old")]);
    const combined = combineNoteStores({ account, folders: [] });
    await expect(combined.writeText("none", "x", null)).rejects.toThrow("Note not found");
    await expect(combined.writeText("acct", "x", 50)).rejects.toThrow("conflict:100");
    const time = await combined.writeText("acct", "# New\nbody", 100);
    expect(await account.get("acct")).toMatchObject({
      markdown: "# New\nbody",
      title: "New",
      rev: 2,
      updatedAt: time,
    });
  });

  it("creates in the default root, else in the account, else in the first folder", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, {});
    world.disk.addFolder(kFolderB, {});
    const folders = [
      { root: rootA, store: storeOf(world) },
      { root: rootB, store: storeOf(world, kFolderB, kRootB) },
    ];
    const account = accountWith([]);
    expect(
      (await combineNoteStores({ account, folders, defaultRootId: kRootB }).create("# B")).id,
    ).toBe(`fr:${kRootB}/B.md`);
    const inAccount = await combineNoteStores({ account, folders }).create("# Acct");
    expect(inAccount.id.startsWith("fr:")).toBe(false);
    expect((await account.get(inAccount.id))?.markdown).toBe("# Acct");
    expect((await combineNoteStores({ account: null, folders }).create("# A")).id).toBe(
      `fr:${kRootA}/A.md`,
    );
    await expect(combineNoteStores({ account: null, folders: [] }).create("x")).rejects.toThrow(
      "Document store unavailable",
    );
  });

  it("searches stores without search by title or text, case folded, with a 160-character snippet", async () => {
    const long = `Über ${"x".repeat(300)}`;
    const combined = combineNoteStores({
      account: accountWith([note("a", 1, long), note("b", 2, "nothing")]),
      folders: [],
    });
    const hits = await combined.search("über");
    expect(hits).toEqual([{ id: "a", title: "a", snippet: long.slice(0, 160) }]);
  });
});

describe("the browser-local store", () => {
  it("lists live notes newest first, replaces or appends on put, and removes into a tombstone", async () => {
    const storage = memoryStorage();
    const store = localNoteStore(
      () => storage,
      () => 99,
    );
    await store.put(note("a", 1, "one"));
    await store.put(note("b", 2));
    await store.put({ ...note("a", 3, "two") });
    expect((await store.list()).map((record) => [record.id, record.markdown])).toEqual([
      ["a", "two"],
      ["b", ""],
    ]);
    await store.remove("a");
    expect(await store.get("a")).toBeNull();
    expect(JSON.parse(storage.getItem("orvane4:docs")!)[0]).toMatchObject({
      id: "a",
      deleted: true,
      markdown: "",
      updatedAt: 99,
      rev: 2,
    });
    storage.failWrites.add("orvane4:docs");
    await expect(store.put(note("c", 1))).rejects.toThrow("QuotaExceededError");
  });
});
