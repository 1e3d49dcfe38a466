// The pages' title rule on the table of names the native listing's test reads too: the title
// the pages show for a listed file is made from the listing's own `title`.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { stemOf, titleOfName } from "../docmodel";
import type { VaultFiles } from "../native";
import { createVaultStore } from "./vault-store";
import { kFolderA, kRootA, noteWorld } from "./testing/world";

interface TitleRow {
  path: string;
  listed: string;
  title: string;
}

const kTable = (
  JSON.parse(readFileSync(join(__dirname, "../../../tests/fixtures/note-titles.json"), "utf8")) as {
    names: TitleRow[];
  }
).names;

/** A store over a listing that answers exactly these entries. */
function storeListing(entries: { path: string; title: string }[]) {
  const world = noteWorld({}, { memoryTimes: true });
  const files = Object.assign(
    entries.map((entry, k) => ({ ...entry, modified: 1000 - k, size: 1, ignored: false })),
    { unreadable: [], caseSensitive: true, rootReadable: true },
  ) as unknown as VaultFiles;
  const vault = { ...world.deps.vault, vaultList: async () => files };
  return createVaultStore({ ...world.deps, vault }, kFolderA, kRootA);
}

describe("note titles", () => {
  it("holds enough names to mean something", () => {
    expect(kTable.length).toBeGreaterThan(10);
  });

  it.each(kTable)("$path, listed as $listed, is shown as $title", ({ path, listed, title }) => {
    expect(titleOfName(listed)).toBe(title);
    // A path the page makes itself (a new note's name) gets the same title.
    expect(stemOf(path)).toBe(title);
  });

  it("the folder store's records take their titles from the listing's titles", async () => {
    const store = storeListing(kTable.map(({ path, listed }) => ({ path, title: listed })));
    const records = await store.list();
    expect(records.map((record) => record.title)).toEqual(kTable.map((row) => row.title));
  });

  it("a listed title the path does not give is the one shown", async () => {
    // The native side names a file it cannot read the name of "Untitled"; the page never
    // guesses a title from the path over the listing's.
    const store = storeListing([{ path: "odd/name", title: "Untitled" }]);
    expect((await store.list()).map((record) => record.title)).toEqual(["Untitled"]);
  });
});
