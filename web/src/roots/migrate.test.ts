import { describe, expect, it } from "vitest";
import { kMetadataIncompleteText } from "./conversion";
import { idOf, world, type World } from "./testing/pages";

const OLD = "/home/ada/old";
const snapshot = (w: World) => Object.fromEntries([...w.storage.data.entries()].sort());
const json = (w: World, key: string) => JSON.parse(w.storage.getItem(key) ?? "null");

function formerFolder(reachable: boolean): World {
  const w = world({
    seed: {
      "orvane4:vault": OLD,
      [`orvane4:tabs:${OLD}`]: JSON.stringify({
        tabs: ["a.md", "trips/b.md", "../escape.md"],
        active: "trips/b.md",
      }),
      "orvane4:vault:createdAt": JSON.stringify({ [OLD]: { "a.md": 11, "../escape.md": 12 } }),
    },
  });
  if (reachable) w.disk.addFolder(OLD, { "a.md": "# A", "trips/b.md": "# B" });
  return w;
}

describe("migrateLegacyVault", () => {
  it("connects a reachable former folder and converts what was stored under it", async () => {
    const w = formerFolder(true);
    const roots = await w.page().migrateLegacyVault();
    const id = idOf(1);
    expect(roots).toEqual([{ id, path: OLD, name: "old", sync: false, state: "local" }]);
    expect(w.storage.getItem("orvane4:roots:legacy-migrated")).toBe(id);
    expect(w.storage.getItem(`orvane4:roots:${id}:legacy-path`)).toBe(OLD);
    expect(w.storage.getItem(`orvane4:roots:${id}:adoption-pending`)).toBe("true");
    expect(w.storage.getItem(`orvane4:roots:${id}:metadata-migrated:local`)).toBe("true");
    const tabs = { tabs: [`fr:${id}/a.md`, `fr:${id}/trips/b.md`], active: `fr:${id}/trips/b.md` };
    expect(json(w, `orvane4:tabs:${OLD}`)).toEqual(tabs);
    expect(json(w, "orvane4:tabs:roots")).toEqual(tabs);
    expect(json(w, "orvane4:vault:createdAt")[OLD]).toEqual({ [`fr:${id}/a.md`]: 11 });
    expect(w.storage.getItem("orvane4:roots:legacy-unavailable")).toBeNull();
  });

  it("registers an unreachable former folder as one unavailable root and records it", async () => {
    const w = formerFolder(false);
    const roots = await w.page().migrateLegacyVault();
    const id = idOf(1);
    expect(roots).toEqual([{ id, path: OLD, name: "old", sync: false, state: "unavailable" }]);
    expect(json(w, "orvane4:roots:legacy-unavailable")).toEqual({ path: OLD, placeholderId: id });
    expect(w.storage.getItem("orvane4:roots:legacy-migrated")).toBe(id);
    expect(w.storage.getItem(`orvane4:roots:${id}:adoption-pending`)).toBe("true");
    // Nothing is converted for a folder that is not there.
    expect(w.storage.getItem(`orvane4:roots:${id}:metadata-migrated:local`)).toBeNull();
    expect(json(w, `orvane4:tabs:${OLD}`).tabs).toEqual(["a.md", "trips/b.md", "../escape.md"]);
  });

  it("replaces the placeholder when the former folder is connected later, moving its ids", async () => {
    const w = formerFolder(false);
    const page = w.page();
    await page.migrateLegacyVault();
    const placeholder = idOf(1);
    w.storage.setItem(
      "orvane4:tabs:roots",
      JSON.stringify({
        tabs: [`fr:${placeholder}/a.md`, "fr:00000000-0000-4000-8000-0000000000ff/x.md"],
        active: `fr:${placeholder}/a.md`,
      }),
    );
    w.disk.addFolder(OLD, { "a.md": "# A" });

    const root = await page.connectFolder(OLD);
    expect(root.id).toBe(idOf(2));
    expect(json(w, "orvane4:roots")).toEqual([
      { id: root.id, path: OLD, name: "old", sync: false, state: "local" },
    ]);
    expect(w.storage.getItem("orvane4:roots:legacy-unavailable")).toBeNull();
    expect(w.storage.getItem("orvane4:roots:legacy-migrated")).toBe(root.id);
    expect(w.storage.getItem(`orvane4:roots:${root.id}:legacy-path`)).toBe(OLD);
    expect(w.storage.getItem(`orvane4:roots:${root.id}:adoption-pending`)).toBe("true");
    expect(w.storage.getItem(`orvane4:roots:${placeholder}:adoption-pending`)).toBeNull();
    expect(json(w, "orvane4:tabs:roots")).toEqual({
      tabs: [`fr:${root.id}/a.md`, "fr:00000000-0000-4000-8000-0000000000ff/x.md"],
      active: `fr:${root.id}/a.md`,
    });
    expect(json(w, "orvane4:vault:createdAt")[OLD]).toEqual({ [`fr:${root.id}/a.md`]: 11 });
  });

  it("records the placeholder again when its record was lost", async () => {
    const w = formerFolder(false);
    const page = w.page();
    await page.migrateLegacyVault();
    w.storage.setItem("orvane4:roots:legacy-unavailable", "not json");
    await page.migrateLegacyVault();
    expect(json(w, "orvane4:roots:legacy-unavailable")).toEqual({
      path: OLD,
      placeholderId: idOf(1),
    });
  });

  it.each([true, false])("does its work once (former folder reachable: %s)", async (reachable) => {
    const w = formerFolder(reachable);
    const page = w.page();
    await page.migrateLegacyVault();
    const after = snapshot(w);
    await expect(page.migrateLegacyVault()).resolves.toEqual(json(w, "orvane4:roots"));
    expect(snapshot(w)).toEqual(after);
  });

  it.each([true, false])(
    "migrates once for two pages starting together on one storage (reachable: %s)",
    async (reachable) => {
      const w = formerFolder(reachable);
      const held = w.disk.hold();
      const both = Promise.all([w.page().migrateLegacyVault(), w.page().migrateLegacyVault()]);
      held.release();
      const [first, second] = await both;
      expect(first).toHaveLength(1);
      expect(second).toEqual(first);
      expect(json(w, "orvane4:roots")).toHaveLength(1);
    },
  );

  it("shares one run among calls of one page while it is under way", async () => {
    const w = formerFolder(true);
    const page = w.page();
    const held = w.disk.hold();
    const calls = [page.migrateLegacyVault(), page.migrateLegacyVault()];
    held.release();
    await Promise.all(calls);
    expect(w.locks!.requests).toEqual(["orvane4:roots"]);
  });

  it("does nothing without a former folder", async () => {
    const w = world();
    await expect(w.page().migrateLegacyVault()).resolves.toEqual([]);
    expect(snapshot(w)).toEqual({});
  });
});

describe("migrateRootMetadata", () => {
  const root = { id: idOf(3), path: OLD, name: "old", sync: false, state: "local" as const };

  it("marks a conversion that fails, warns once, and goes on with the others", () => {
    const w = world({
      seed: {
        [`orvane4:tabs:${OLD}`]: "{broken",
        "orvane4:vault:createdAt": JSON.stringify({ [OLD]: { "a.md": 1 } }),
      },
    });
    const page = w.page();
    page.migrateRootMetadata(root, null);
    expect(w.warnings).toEqual([kMetadataIncompleteText]);
    expect(
      w.storage.getItem(
        `orvane4:roots:${root.id}:ui-metadata-skipped:${encodeURIComponent(`orvane4:tabs:${OLD}`)}`,
      ),
    ).toBe("true");
    expect(json(w, "orvane4:vault:createdAt")[OLD]).toEqual({ [`fr:${root.id}/a.md`]: 1 });
    expect(w.storage.getItem(`orvane4:roots:${root.id}:metadata-migrated:local`)).toBe("true");
  });

  it("keeps the page's own mark when storage refuses it", () => {
    const w = world({ seed: { [`orvane4:tabs:${OLD}`]: "{broken" } });
    const mark = `orvane4:roots:${root.id}:ui-metadata-skipped:${encodeURIComponent(`orvane4:tabs:${OLD}`)}`;
    w.storage.failWrites.add(mark);
    w.storage.failWrites.add(`orvane4:roots:${root.id}:metadata-migrated:local`);
    const page = w.page();
    page.migrateRootMetadata(root, null);
    page.migrateRootMetadata(root, null);
    // The tab set and the final mark each failed once; the second run skipped both by the page's marks.
    expect(w.warnings).toEqual([kMetadataIncompleteText, kMetadataIncompleteText]);
    expect(w.storage.getItem(mark)).toBeNull();
  });

  it("copies the former folder's mirror keys to the root's, mapping ids, only where none exist", () => {
    const user = "user-1";
    const entry = { rev: 2, serverTs: 5, localMtime: 6 };
    const w = world({
      seed: {
        [`orvane4:mirror:${user}:${encodeURIComponent(OLD)}:baseline`]: JSON.stringify({
          "a.md": entry,
          "../x.md": entry,
          [`fr:${root.id}/c.md`]: entry,
        }),
        [`orvane4:mirror:${user}:${OLD}:cursor`]: "42",
        [`orvane4:mirror:${user}:${OLD}:remaps`]: JSON.stringify([
          { oldId: "a.md", newId: "b.md" },
          { oldId: "a.md", newId: "../b.md" },
        ]),
        [`orvane4:mirror:${user}:${root.id}:cursor`]: "7",
      },
    });
    w.page().migrateRootMetadata(root, user);
    expect(json(w, `orvane4:mirror:${user}:${root.id}:baseline`)).toEqual({
      [`fr:${root.id}/a.md`]: entry,
      [`fr:${root.id}/c.md`]: entry,
    });
    expect(w.storage.getItem(`orvane4:mirror:${user}:${root.id}:cursor`)).toBe("7");
    expect(json(w, `orvane4:mirror:${user}:${root.id}:remaps`)).toEqual([
      { oldId: `fr:${root.id}/a.md`, newId: `fr:${root.id}/b.md` },
    ]);
    expect(w.storage.getItem(`orvane4:roots:${root.id}:metadata-migrated:${user}`)).toBe("true");
  });

  it.each([
    { part: "baseline", value: "[]", error: "Invalid legacy mirror baseline" },
    { part: "cursor", value: "-1", error: "Invalid legacy mirror cursor" },
    { part: "cursor", value: "soon", error: "Invalid legacy mirror cursor" },
  ])("raises a former mirror $part of $value and marks nothing", ({ part, value, error }) => {
    const w = world({ seed: { [`orvane4:mirror:u:${OLD}:${part}`]: value } });
    expect(() => w.page().migrateRootMetadata(root, "u")).toThrow(error);
    expect(w.storage.getItem(`orvane4:roots:${root.id}:metadata-migrated:u`)).toBeNull();
  });
});
