import { describe, expect, it } from "vitest";
import {
  kFolderNotConnectedText,
  kInvalidRegistryText,
  parseRootRegistry,
  rootNameOf,
} from "./registry";
import { idOf, world } from "./testing/pages";

const A = "0F8B3C1E-6A2D-4E5F-9B7C-1D2E3F4A5B6C";
const root = (changes: Record<string, unknown> = {}) => ({
  id: A,
  path: "/home/ada/notes",
  name: "notes",
  sync: false,
  state: "local",
  ...changes,
});

describe("reading the registry", () => {
  it.each([
    { name: "an object", text: JSON.stringify({ roots: [] }) },
    { name: "a string", text: JSON.stringify("[]") },
    { name: "null", text: "null" },
    { name: "an element that is no object", text: JSON.stringify([1]) },
    { name: "a missing id", text: JSON.stringify([root({ id: undefined })]) },
    { name: "an id that is no UUID", text: JSON.stringify([root({ id: "notes" })]) },
    { name: "an empty path", text: JSON.stringify([root({ path: "" })]) },
    { name: "a path that is no text", text: JSON.stringify([root({ path: 7 })]) },
    { name: "an empty name", text: JSON.stringify([root({ name: "" })]) },
    { name: "sync written as text", text: JSON.stringify([root({ sync: "true" })]) },
    { name: "a missing sync", text: JSON.stringify([root({ sync: undefined })]) },
    { name: "an unknown state", text: JSON.stringify([root({ state: "paused" })]) },
    { name: "a state in another case", text: JSON.stringify([root({ state: "Local" })]) },
    {
      name: "an id repeated in another case",
      text: JSON.stringify([root(), root({ id: A.toLowerCase(), path: "/b", name: "b" })]),
    },
  ])("refuses the whole registry for $name", ({ text }) => {
    expect(() => parseRootRegistry(text)).toThrow(kInvalidRegistryText);
  });

  it("fails with the parser's error for text that is not JSON, and answers none for no key", () => {
    expect(() => parseRootRegistry("[{")).toThrow(SyntaxError);
    expect(parseRootRegistry(null)).toEqual([]);
  });

  it("hands ids on in lower case and keeps fields it does not know, in order", () => {
    const roots = parseRootRegistry(
      JSON.stringify([
        root({ color: "teal" }),
        root({ id: idOf(2), path: "/b", name: "b", state: "unavailable", sync: true }),
      ]),
    );
    expect(roots).toEqual([
      {
        id: A.toLowerCase(),
        path: "/home/ada/notes",
        name: "notes",
        sync: false,
        state: "local",
        color: "teal",
      },
      { id: idOf(2), path: "/b", name: "b", sync: true, state: "unavailable" },
    ]);
  });

  it.each([
    ["/home/ada/notes", "notes"],
    ["/home/ada/notes/", "notes"],
    ["/home/ada/notes///", "notes"],
    ["/", "/"],
    ["//", "//"],
    ["notes", "notes"],
    ["C:/Users/ada", "ada"],
  ])("names %j %j", (path, name) => {
    expect(rootNameOf(path)).toBe(name);
  });
});

describe("patchRoot and removeRoot", () => {
  it("merges changes into the root with that id, keeping unknown fields and the id", async () => {
    const w = world({
      seed: {
        "orvane4:roots": JSON.stringify([
          root({ id: idOf(1), color: "teal" }),
          root({ id: idOf(2), path: "/b", name: "b" }),
        ]),
      },
    });
    const page = w.page();
    const patched = await page.patchRoot(idOf(1), {
      sync: true,
      state: "syncing",
      id: idOf(9),
    } as never);
    expect(patched).toMatchObject({ id: idOf(1), sync: true, state: "syncing", color: "teal" });
    expect(JSON.parse(w.storage.getItem("orvane4:roots")!)).toEqual([
      {
        id: idOf(1),
        path: "/home/ada/notes",
        name: "notes",
        sync: true,
        state: "syncing",
        color: "teal",
      },
      { id: idOf(2), path: "/b", name: "b", sync: false, state: "local" },
    ]);
  });

  it("refuses an id that is not registered and leaves the registry as it was", async () => {
    const text = JSON.stringify([root({ id: idOf(1) })]);
    const w = world({ seed: { "orvane4:roots": text } });
    await expect(w.page().patchRoot(idOf(2), { sync: true })).rejects.toThrow(
      kFolderNotConnectedText,
    );
    expect(w.storage.getItem("orvane4:roots")).toBe(text);
  });

  it("records a removed unavailable root that stands for the former folder, and only then", async () => {
    const w = world({
      seed: {
        "orvane4:roots": JSON.stringify([
          root({ id: idOf(1), state: "unavailable", path: "/old" }),
          root({ id: idOf(2), path: "/b", name: "b" }),
        ]),
        "orvane4:vault": "/old",
        "orvane4:roots:legacy-migrated": idOf(1),
      },
    });
    const page = w.page();
    await page.removeRoot(idOf(2));
    expect(w.storage.getItem("orvane4:roots:legacy-unavailable")).toBeNull();
    await page.removeRoot(idOf(1));
    expect(JSON.parse(w.storage.getItem("orvane4:roots:legacy-unavailable")!)).toEqual({
      path: "/old",
      placeholderId: idOf(1),
    });
    expect(w.storage.getItem("orvane4:roots")).toBe("[]");
  });
});
