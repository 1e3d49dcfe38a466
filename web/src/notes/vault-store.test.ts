import { describe, expect, it, vi } from "vitest";
import { kCreatedAtKey } from "../roots";
import { createVaultDoc, createVaultStore } from "./vault-store";
import { kFolderA, kFolderB, kRootA, kRootB, noteWorld, storeOf } from "./testing/world";

const idA = (path: string) => `fr:${kRootA}/${path}`;

describe("the folder store", () => {
  it("lists every file that forms an id, with stem titles, empty text, remembered creation times", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, {
      "Plan.md": "# Plan",
      "trips/Lisbon.markdown": "x",
      "a\\b.md": "bad",
      "x//y.md": "bad",
      "paper.PDF": "",
    });
    const store = storeOf(world);
    const first = await store.list();
    expect(first.map((note) => [note.id, note.title, note.markdown, note.rev])).toEqual(
      expect.arrayContaining([
        [idA("Plan.md"), "Plan", "", 1],
        [idA("trips/Lisbon.markdown"), "Lisbon", "", 1],
        [idA("paper.PDF"), "paper.PDF", "", 1],
      ]),
    );
    expect(first).toHaveLength(3);
    expect(first.map((note) => note.updatedAt)).toEqual(
      [...first.map((note) => note.updatedAt)].sort((a, b) => b - a),
    );
    const planBorn = first.find((note) => note.id === idA("Plan.md"))!.createdAt;
    expect(planBorn).toBe(world.disk.modified(kFolderA, "Plan.md"));

    // A later write does not change the first time, in this page or another one.
    world.disk.writeOutside(kFolderA, "Plan.md", "# Plan 2");
    expect((await store.list()).find((note) => note.id === idA("Plan.md"))!.createdAt).toBe(
      planBorn,
    );
    await new Promise((done) => setTimeout(done, 10));
    const later = storeOf({ ...world, deps: { ...world.deps, times: world.anotherPage() } });
    expect((await later.list()).find((note) => note.id === idA("Plan.md"))!.createdAt).toBe(
      planBorn,
    );
  });

  it("leaves PDFs out on the phone", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "a.md": "", "b.pdf": "" });
    const phone = storeOf({ ...world, deps: { ...world.deps, platform: () => "mobile" } });
    expect((await phone.list()).map((note) => note.id)).toEqual([idA("a.md")]);
  });

  it("without a root id, ids are paths", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "a\\b.md": "kept" });
    const store = storeOf(world, kFolderA, null);
    expect((await store.list()).map((note) => note.id)).toEqual(["a\\b.md"]);
    expect((await store.get("a\\b.md"))?.markdown).toBe("kept");
  });

  it.each([
    ["another root's id", `fr:${kRootB}/Plan.md`],
    ["an id that is no folder id", "Plan.md"],
    ["an id with a bad path", `fr:${kRootA}/../Plan.md`],
  ])("refuses %s: get answers none, writes fail with outside_folder_root", async (_, id) => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "Plan.md": "mine" });
    const store = storeOf(world);
    expect(await store.get(id)).toBeNull();
    await expect(store.remove(id)).rejects.toThrow("outside_folder_root");
    await expect(store.writeText(id, "x", null)).rejects.toThrow("outside_folder_root");
    await expect(store.rename(id, "x")).rejects.toThrow("outside_folder_root");
    await expect(
      store.put({ id, title: "", markdown: "x", createdAt: 0, updatedAt: 0, rev: 1 }),
    ).rejects.toThrow("outside_folder_root");
    expect(world.disk.text(kFolderA, "Plan.md")).toBe("mine");
  });

  it("get answers none for a file that is gone", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, {});
    expect(await storeOf(world).get(idA("gone.md"))).toBeNull();
  });

  it("get passes on a refusal that is not a missing file, and the file stays as it was", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "Latin-1.md": "caf\u00e9" });
    world.disk.fail(
      "vault_read",
      kFolderA,
      "Latin-1.md",
      "read failed: stream did not contain valid UTF-8",
    );
    const store = storeOf(world);
    await expect(store.get(idA("Latin-1.md"))).rejects.toBe(
      "read failed: stream did not contain valid UTF-8",
    );
    expect(world.disk.text(kFolderA, "Latin-1.md")).toBe("caf\u00e9");
  });

  it("put of a deleted record deletes the file, a missing one counts as done, and forgets its time", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "Plan.md": "x" });
    const store = storeOf(world);
    await store.list();
    const record = {
      id: idA("Plan.md"),
      title: "Plan",
      markdown: "",
      createdAt: 1,
      updatedAt: 1,
      rev: 2,
      deleted: true,
    };
    await store.put(record);
    expect(world.disk.paths(kFolderA)).toEqual([]);
    await expect(store.put(record)).resolves.toBeUndefined();
    expect((await world.times.timesOf(kFolderA)).has(idA("Plan.md"))).toBe(false);
    // remove, unlike put of a tombstone, reports the missing file.
    await expect(store.remove(idA("Plan.md"))).rejects.toThrow(/os error 2/);
  });

  it("writeText passes the expected time and fails with the conflict text when the file is newer", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "Plan.md": "x" });
    const store = storeOf(world);
    const seen = (await store.get(idA("Plan.md")))!.updatedAt;
    const saved = await store.writeText(idA("Plan.md"), "mine", seen);
    expect(saved).toBe(world.disk.modified(kFolderA, "Plan.md"));
    world.disk.writeOutside(kFolderA, "Plan.md", "theirs");
    await expect(store.writeText(idA("Plan.md"), "again", saved)).rejects.toBe(
      `conflict:${world.disk.modified(kFolderA, "Plan.md")}`,
    );
    expect(world.disk.text(kFolderA, "Plan.md")).toBe("theirs");
  });

  it("rename takes a free name, answers the new id and moves the creation time", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "Untitled.md": "# Plan", "Plan.md": "other" });
    const store = storeOf(world);
    const born = (await store.list()).find((note) => note.id === idA("Untitled.md"))!.createdAt;
    const newId = await store.rename(idA("Untitled.md"), "Plan");
    expect(newId).toBe(idA("Plan-2.md"));
    expect(world.disk.text(kFolderA, "Plan.md")).toBe("other");
    const times = await world.anotherPage().timesOf(kFolderA);
    expect(times.get(idA("Plan-2.md"))).toBe(born);
    expect(times.has(idA("Untitled.md"))).toBe(false);
  });

  it("create names the file after the title or first line and records the creation moment", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "Groceries.md": "" });
    const made = await storeOf(world).create("# Groceries\nmilk");
    expect(made).toMatchObject({
      id: idA("Groceries-2.md"),
      title: "Groceries-2",
      markdown: "# Groceries\nmilk",
      createdAt: world.now.value,
      rev: 1,
    });
    expect(made.updatedAt).toBe(world.disk.modified(kFolderA, "Groceries-2.md"));
    const empty = await createVaultDoc(world.deps, kFolderA, "", null, null);
    expect(empty).toMatchObject({ id: "Untitled.md", title: "Untitled", markdown: "" });
    expect(empty.updatedAt).toBe(world.disk.modified(kFolderA, "Untitled.md"));
    expect((await world.anotherPage().timesOf(kFolderA)).get(idA("Groceries-2.md"))).toBe(
      world.now.value,
    );
  });

  it("search answers hits with ids in the native order", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderB, { "a.md": "apple pie", "b\\c.md": "apple", "d.md": "pear" });
    const hits = await storeOf(world, kFolderB, kRootB).search("apple");
    expect(hits.map((hit) => hit.id)).toEqual([`fr:${kRootB}/a.md`]);
  });

  it("imports the former stored times once, keeping times already in the database, and removes the key", async () => {
    const seed = {
      [kCreatedAtKey]: JSON.stringify({
        [kFolderA]: { [idA("Plan.md")]: 42, [idA("bad.md")]: "x" },
      }),
    };
    const world = noteWorld(seed);
    world.disk.addFolder(kFolderA, { "Plan.md": "", "New.md": "" });
    const listed = await storeOf(world).list();
    expect(listed.find((note) => note.id === idA("Plan.md"))!.createdAt).toBe(42);
    expect(world.storage.getItem(kCreatedAtKey)).toBeNull();

    // A second import (the key written again by a folder conversion) does not override.
    world.storage.setItem(kCreatedAtKey, JSON.stringify({ [kFolderA]: { [idA("Plan.md")]: 7 } }));
    expect((await world.anotherPage().timesOf(kFolderA)).get(idA("Plan.md"))).toBe(42);
  });

  it("keeps the first window's time when two windows record one id, and still writes the others", async () => {
    const world = noteWorld();
    const first = world.times;
    const second = world.anotherPage();
    await first.timesOf(kFolderA);
    await second.record(kFolderA, new Map([[idA("x.md"), 5]]));
    await first.record(
      kFolderA,
      new Map([
        [idA("x.md"), 9],
        [idA("y.md"), 10],
      ]),
    );
    const stored = await world.anotherPage().timesOf(kFolderA);
    expect([stored.get(idA("x.md")), stored.get(idA("y.md"))]).toEqual([5, 10]);
  });

  it("copies a moved folder's times to its new path, where times already recorded win", async () => {
    const world = noteWorld();
    await world.times.record(
      kFolderA,
      new Map([
        [idA("a.md"), 1],
        [idA("b.md"), 2],
      ]),
    );
    await world.times.record(kFolderB, new Map([[idA("b.md"), 20]]));
    await world.times.copyFolder(kFolderA, kFolderB);
    const moved = await world.anotherPage().timesOf(kFolderB);
    expect([moved.get(idA("a.md")), moved.get(idA("b.md"))]).toEqual([1, 20]);
  });

  it("answers the same records for a listing equal to the last one, and new ones after any change", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "a.md": "", "b.md": "" });
    const store = storeOf(world);
    const first = await store.list();
    expect(await store.list()).toBe(first);
    world.disk.writeOutside(kFolderA, "b.md", "changed");
    const changed = await store.list();
    expect(changed).not.toBe(first);
    expect(changed[0]).toMatchObject({
      id: idA("b.md"),
      updatedAt: world.disk.modified(kFolderA, "b.md"),
    });
    world.disk.renameOutside(kFolderA, "a.md", "c.md");
    expect((await store.list()).map((note) => note.id)).toEqual([idA("b.md"), idA("c.md")]);
  });

  it("get reads one note's stored time when the page has not read the folder's yet", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "kept.md": "k", "new.md": "n" });
    await world.times.record(kFolderA, new Map([[idA("kept.md"), 5]]));
    const page = world.anotherPage();
    const store = storeOf({ ...world, deps: { ...world.deps, times: page } });
    expect((await store.get(idA("kept.md")))?.createdAt).toBe(5);
    expect(page.timesIfRead(kFolderA)).toBeUndefined();
    const fresh = await store.get(idA("new.md"));
    expect(fresh?.createdAt).toBe(world.disk.modified(kFolderA, "new.md"));
    await new Promise((done) => setTimeout(done, 10));
    const stored = await world.anotherPage().timesOf(kFolderA);
    expect([stored.get(idA("kept.md")), stored.get(idA("new.md"))]).toEqual([5, fresh?.createdAt]);
  });
});

describe("the folder store's listing for rows", () => {
  it("answers before the folder's times are read, then takes them into the very records after the rows", async () => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "Plan.md": "# Plan", "New.md": "x" });
    await world.times.record(kFolderA, new Map([[idA("Plan.md"), 42]]));
    const page = world.anotherPage();
    const afterRows: (() => void)[] = [];
    const store = createVaultStore(
      { ...world.deps, times: page, afterRows: (work) => void afterRows.push(work) },
      kFolderA,
      kRootA,
    );
    const createdOf = (records: readonly { id: string; createdAt: number }[], path: string) =>
      records.find((note) => note.id === idA(path))!.createdAt;

    const rows = await store.list({ provisionalTimes: true });
    // Nothing was read for the rows: each modification time stands in.
    expect(page.timesIfRead(kFolderA)).toBeUndefined();
    expect(createdOf(rows, "Plan.md")).toBe(world.disk.modified(kFolderA, "Plan.md"));
    expect(afterRows).toHaveLength(1);

    // A listing that needs the times waits until they are in the records answered before.
    const exact = store.list();
    let answered = false;
    void exact.then(() => (answered = true));
    await page.timesOf(kFolderA);
    expect(answered).toBe(false);
    afterRows[0]!();
    expect(await exact).toBe(rows);
    expect(createdOf(rows, "Plan.md")).toBe(42);
    // A note without a time keeps its modification time, recorded for every window.
    const newBorn = world.disk.modified(kFolderA, "New.md");
    expect(createdOf(rows, "New.md")).toBe(newBorn);
    await vi.waitFor(async () =>
      expect((await world.anotherPage().timesOf(kFolderA)).get(idA("New.md"))).toBe(newBorn),
    );
  });

  it.each([
    ["a folder whose times this page has read", true],
    ["a second listing", false],
  ])("waits for the times in %s", async (_, readFirst) => {
    const world = noteWorld();
    world.disk.addFolder(kFolderA, { "Plan.md": "# Plan" });
    await world.times.record(kFolderA, new Map([[idA("Plan.md"), 42]]));
    const page = world.anotherPage();
    if (readFirst) await page.timesOf(kFolderA);
    const never = () => {};
    const store = createVaultStore(
      { ...world.deps, times: page, afterRows: never },
      kFolderA,
      kRootA,
    );
    if (!readFirst) {
      await store.list();
      world.disk.writeOutside(kFolderA, "Plan.md", "# Plan 2");
    }
    const rows = await store.list({ provisionalTimes: true });
    expect(rows.find((note) => note.id === idA("Plan.md"))!.createdAt).toBe(42);
  });
});
