import { describe, expect, it } from "vitest";
import { keysOverlap, kFolderAlreadyConnectedText } from "./connect";
import { kInvalidIdentityText } from "./identity";
import { idOf, world, type World } from "./testing/pages";

const NOTES = "/home/ada/notes";
const identityOf = (w: World, folder: string) => w.disk.file(folder, ".orvane4/root.json");
const registryText = (w: World) => w.storage.getItem("orvane4:roots");
const registry = (w: World) => JSON.parse(registryText(w) ?? "[]") as Record<string, unknown>[];

describe("keysOverlap", () => {
  it.each([
    ["/a", "/a", true],
    ["/a/", "/a", true],
    ["/a", "/a/b", true],
    ["/a/b/c", "/a", true],
    ["/", "/anything", true],
    ["/a", "//", true],
    ["/a", "/ab", false],
    ["/a/b", "/a/c", false],
    ["/Notes", "/notes", false],
  ])("%j and %j: %j", (a, b, overlap) => {
    expect(keysOverlap(a, b)).toBe(overlap);
    expect(keysOverlap(b, a)).toBe(overlap);
  });
});

describe("connectFolder", () => {
  it("writes exactly the two identity keys and appends a local root", async () => {
    const w = world();
    w.disk.addFolder(NOTES, { "a.md": "# A" });
    const root = await w.page().connectFolder(`${NOTES}/`);
    expect(root).toEqual({ id: idOf(1), path: NOTES, name: "notes", sync: false, state: "local" });
    expect(identityOf(w, NOTES)).toBe(`{"rootId":"${idOf(1)}","createdAt":${w.now.value}}`);
    expect(registry(w)).toEqual([root]);
  });

  it("answers the existing root for a folder connected twice and leaves the registry bytes alone", async () => {
    const w = world();
    w.disk.addFolder(NOTES);
    const page = w.page();
    const first = await page.connectFolder(NOTES);
    const text = registryText(w);
    const identity = identityOf(w, NOTES);
    await expect(page.connectFolder(`${NOTES}//`)).resolves.toEqual(first);
    expect(registryText(w)).toBe(text);
    expect(identityOf(w, NOTES)).toBe(identity);
  });

  it.each([
    { name: "its parent", other: "/home/ada" },
    { name: "a sub-folder", other: `${NOTES}/trips` },
    { name: "the file system's root", other: "/" },
  ])("refuses $name of a connected folder and writes nothing", async ({ other }) => {
    const w = world();
    w.disk.addFolder(NOTES);
    w.disk.addFolder(other);
    const page = w.page();
    await page.connectFolder(NOTES);
    const text = registryText(w);
    await expect(page.connectFolder(other)).rejects.toThrow(kFolderAlreadyConnectedText);
    expect(registryText(w)).toBe(text);
    expect(identityOf(w, other)).toBeUndefined();
  });

  it("connects the file system's root when nothing is connected, and then refuses everything else", async () => {
    const w = world();
    w.disk.addFolder("/");
    w.disk.addFolder(NOTES);
    const page = w.page();
    await expect(page.connectFolder("/")).resolves.toMatchObject({ path: "/", name: "/" });
    await expect(page.connectFolder(NOTES)).rejects.toThrow(kFolderAlreadyConnectedText);
  });

  it("gives a copy of a connected folder an identity of its own and keeps the original's", async () => {
    const w = world();
    w.disk.addFolder(NOTES, { "a.md": "# A" });
    const page = w.page();
    const original = await page.connectFolder(NOTES);
    const originalIdentity = identityOf(w, NOTES);
    w.disk.copyFolder(NOTES, "/home/ada/copy");
    const copy = await page.connectFolder("/home/ada/copy");
    expect(copy.id).toBe(idOf(2));
    expect(identityOf(w, "/home/ada/copy")).toBe(
      `{"rootId":"${idOf(2)}","createdAt":${w.now.value}}`,
    );
    expect(identityOf(w, NOTES)).toBe(originalIdentity);
    expect(registry(w).map((root) => root.id)).toEqual([original.id, copy.id]);
  });

  it("keeps a moved folder's root, its sync switch and state, and merges its creation times", async () => {
    const w = world();
    w.disk.addFolder(NOTES);
    const page = w.page();
    const root = await page.connectFolder(NOTES);
    await page.patchRoot(root.id, { sync: true, state: "synced" });
    const a = `fr:${root.id}/a.md`;
    const b = `fr:${root.id}/b.md`;
    w.storage.setItem(
      "orvane4:vault:createdAt",
      JSON.stringify({ [NOTES]: { [a]: 1, [b]: 2 }, "/home/ada/moved": { [b]: 20 } }),
    );
    w.disk.moveFolder(NOTES, "/home/ada/moved");
    // Another folder now stands at the old place.
    w.disk.addFolder(NOTES);

    const moved = await page.connectFolder("/home/ada/moved");
    expect(moved).toEqual({
      id: root.id,
      path: "/home/ada/moved",
      name: "moved",
      sync: true,
      state: "synced",
    });
    expect(registry(w)).toEqual([moved]);
    expect(JSON.parse(w.storage.getItem("orvane4:vault:createdAt")!)["/home/ada/moved"]).toEqual({
      [a]: 1,
      [b]: 20,
    });
  });

  it("treats a folder whose old place cannot be reached as a copy", async () => {
    const w = world();
    w.disk.addFolder(NOTES);
    const page = w.page();
    const root = await page.connectFolder(NOTES);
    w.disk.copyFolder(NOTES, "/media/usb/notes");
    w.disk.removeFolder(NOTES);
    const again = await page.connectFolder("/media/usb/notes");
    expect(again.id).not.toBe(root.id);
    expect(registry(w).map((entry) => entry.id)).toEqual([root.id, again.id]);
  });

  it("leaves unreachable roots out of the overlap test", async () => {
    const w = world();
    w.disk.addFolder(NOTES);
    const page = w.page();
    await page.connectFolder(NOTES);
    w.disk.removeFolder(NOTES);
    w.disk.addFolder(`${NOTES}/trips`);
    await expect(page.connectFolder(`${NOTES}/trips`)).resolves.toMatchObject({
      path: `${NOTES}/trips`,
    });
    expect(registry(w)).toHaveLength(2);
  });

  it.each([
    {
      name: "a read that fails",
      file: null,
      read: "read failed: Permission denied (os error 13)",
      error: "read failed: Permission denied (os error 13)",
    },
    { name: "a file that is not JSON", file: "{rootId", read: null, error: "SyntaxError" },
    {
      name: "another shape",
      file: '{"rootId":"x","createdAt":1}',
      read: null,
      error: kInvalidIdentityText,
    },
    {
      name: "a time that is no number",
      file: `{"rootId":"${idOf(7)}","createdAt":"1"}`,
      read: null,
      error: kInvalidIdentityText,
    },
    { name: "a list", file: "[]", read: null, error: kInvalidIdentityText },
  ])(
    "stops at $name of the identity file: the file and the registry stay",
    async ({ file, read, error }) => {
      const w = world();
      w.disk.addFolder(NOTES, { ".orvane4/root.json": file ?? "{}" });
      if (read) w.disk.failRead(NOTES, ".orvane4/root.json", read);
      const before = w.disk.file(NOTES, ".orvane4/root.json");
      const failure = await w
        .page()
        .connectFolder(NOTES)
        .then(
          () => "connected",
          (reason: unknown) =>
            reason instanceof SyntaxError
              ? "SyntaxError"
              : reason instanceof Error
                ? reason.message
                : reason,
        );
      expect(failure).toBe(error);
      expect(w.disk.file(NOTES, ".orvane4/root.json")).toBe(before);
      expect(registryText(w)).toBeNull();
      expect(w.disk.calls.filter((call) => call.command === "vault_write")).toEqual([]);
    },
  );

  it("accepts an identity in upper case and hands its id on in lower case", async () => {
    const w = world();
    w.disk.addFolder(NOTES, {
      ".orvane4/root.json": `{"rootId":"${idOf(5).toUpperCase()}","createdAt":3}`,
    });
    await expect(w.page().connectFolder(NOTES)).resolves.toMatchObject({ id: idOf(5) });
  });

  it("fails with the canonical-path failure of a folder that is not there", async () => {
    const w = world();
    await expect(w.page().connectFolder("/nowhere")).rejects.toBe(
      "folder unavailable: No such file or directory (os error 2)",
    );
  });

  it("runs connects one after another: the first failing does not stop the second", async () => {
    const w = world();
    w.disk.addFolder(NOTES);
    w.disk.addFolder("/home/ada/work");
    w.disk.failRead(NOTES, ".orvane4/root.json", "read failed: Permission denied (os error 13)");
    const page = w.page();
    const held = w.disk.hold();
    const first = page.connectFolder(NOTES);
    const second = page.connectFolder("/home/ada/work");
    held.release();
    await expect(first).rejects.toBe("read failed: Permission denied (os error 13)");
    await expect(second).resolves.toMatchObject({ path: "/home/ada/work" });
    const vaults = w.disk.calls.map((call) => call.args.vault);
    // Every call of the first connect comes before any of the second.
    expect(vaults.lastIndexOf(NOTES)).toBeLessThan(vaults.indexOf("/home/ada/work"));
    expect(registry(w).map((root) => root.path)).toEqual(["/home/ada/work"]);
  });

  it("keeps both folders when two windows connect at the same moment", async () => {
    const w = world();
    w.disk.addFolder(NOTES);
    w.disk.addFolder("/home/ada/work");
    const held = w.disk.hold();
    const both = Promise.all([
      w.page().connectFolder(NOTES),
      w.page().connectFolder("/home/ada/work"),
    ]);
    held.release();
    await both;
    expect(
      registry(w)
        .map((root) => root.path)
        .sort(),
    ).toEqual([NOTES, "/home/ada/work"]);
    expect(w.locks!.requests).toEqual(["orvane4:roots", "orvane4:roots"]);
  });

  it("refuses by itself off the desktop before reading the identity", async () => {
    const w = world();
    w.disk.addFolder(NOTES);
    const page = w.page({ platform: "web" });
    await expect(page.readFolderIdentity(NOTES)).rejects.toThrow(
      "Folders are available on desktop",
    );
    await expect(
      page.writeFolderIdentity(NOTES, { rootId: idOf(1), createdAt: 1 }),
    ).rejects.toThrow("Folders are available on desktop");
    expect(w.disk.calls).toEqual([]);
  });
});
