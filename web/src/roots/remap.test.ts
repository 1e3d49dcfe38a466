import { describe, expect, it } from "vitest";
import type { FolderRoot } from "./registry";
import { remapLegacyDocId, type ListedNote } from "./remap";
import { memoryStorage } from "./testing/memory-storage";
import { idOf } from "./testing/pages";

const ROOT = idOf(1);
const root: FolderRoot = {
  id: ROOT,
  path: "/home/ada/old",
  name: "old",
  sync: false,
  state: "local",
};
const candidate = `fr:${ROOT}/a.md`;
const entry = { rev: 1, localMtime: 2, serverTs: 3 };
const migrated = { "orvane4:roots:legacy-migrated": ROOT, "orvane4:vault": "/home/ada/old" };

describe("remapLegacyDocId", () => {
  it.each<{
    name: string;
    id?: string;
    roots?: FolderRoot[];
    notes: ListedNote[];
    seed?: Record<string, string>;
    user?: string | null;
    answer: "candidate" | "same";
  }>([
    { name: "a listed candidate and no old note", notes: [{ id: candidate }], answer: "candidate" },
    { name: "a deleted candidate", notes: [{ id: candidate, deleted: true }], answer: "same" },
    { name: "no candidate listed", notes: [{ id: "a.md" }], answer: "same" },
    { name: "both listed, no account", notes: [{ id: candidate }, { id: "a.md" }], answer: "same" },
    {
      name: "both listed, the old one deleted",
      notes: [{ id: candidate }, { id: "a.md", deleted: true }],
      answer: "same",
    },
    {
      name: "both listed, the mirror knows the old id under the former path",
      notes: [{ id: candidate }, { id: "a.md" }],
      seed: { "orvane4:mirror:u1:/home/ada/old:baseline": JSON.stringify({ "a.md": entry }) },
      user: "u1",
      answer: "candidate",
    },
    {
      name: "both listed, the mirror knows the candidate under the root id",
      notes: [{ id: candidate }, { id: "a.md" }],
      seed: { [`orvane4:mirror:u1:${ROOT}:baseline`]: JSON.stringify({ [candidate]: entry }) },
      user: "u1",
      answer: "candidate",
    },
    {
      name: "both listed, a baseline entry with rev 0",
      notes: [{ id: candidate }, { id: "a.md" }],
      seed: {
        [`orvane4:mirror:u1:${ROOT}:baseline`]: JSON.stringify({
          [candidate]: { ...entry, rev: 0 },
        }),
      },
      user: "u1",
      answer: "same",
    },
    {
      name: "both listed, a baseline that is not JSON",
      notes: [{ id: candidate }, { id: "a.md" }],
      seed: { [`orvane4:mirror:u1:${ROOT}:baseline`]: "{" },
      user: "u1",
      answer: "same",
    },
    {
      name: "no migrated root",
      notes: [{ id: candidate }],
      seed: { "orvane4:roots:legacy-migrated": "" },
      answer: "same",
    },
    {
      name: "a migrated root that is not registered",
      notes: [{ id: candidate }],
      roots: [],
      answer: "same",
    },
    {
      name: "an id that forms no folder id",
      id: "../a.md",
      notes: [{ id: candidate }],
      answer: "same",
    },
  ])("$name", ({ id = "a.md", roots = [root], notes, seed = {}, user = null, answer }) => {
    const storage = memoryStorage({ ...migrated, ...seed });
    expect(remapLegacyDocId(id, roots, notes, storage, user)).toBe(
      answer === "candidate" ? candidate : id,
    );
  });

  it("answers folder ids unchanged", () => {
    const other = `fr:${idOf(2)}/a.md`;
    expect(
      remapLegacyDocId(other, [root], [{ id: candidate }], memoryStorage(migrated), null),
    ).toBe(other);
  });
});
