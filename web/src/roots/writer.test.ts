import { describe, expect, it } from "vitest";
import { memoryStorage } from "./testing/memory-storage";
import { idOf } from "./testing/pages";
import {
  clearAdoptionPending,
  hasLegacyMirror,
  isAdoptionPending,
  kInvalidCredentialOwnerText,
  readRootWriter,
  writeRootWriter,
} from "./writer";

const ROOT = idOf(1);
const KEY = `orvane4:root-writer:u1:${ROOT}`;

describe("the writer credential", () => {
  it("is stored, read and removed under the account and root", () => {
    const storage = memoryStorage();
    writeRootWriter(storage, "u1", ROOT.toUpperCase(), { writer: "w", generation: 2 });
    expect(storage.getItem(KEY)).toBe('{"writer":"w","generation":2}');
    expect(readRootWriter(storage, "u1", ROOT)).toEqual({ writer: "w", generation: 2 });
    writeRootWriter(storage, "u1", ROOT, null);
    expect(storage.getItem(KEY)).toBeNull();
  });

  it.each([
    "not json",
    "null",
    "[]",
    '{"writer":"","generation":1}',
    '{"writer":"w","generation":0}',
    '{"writer":"w","generation":1.5}',
    '{"writer":"w","generation":"1"}',
    '{"generation":1}',
  ])("reads %s as none", (text) => {
    expect(readRootWriter(memoryStorage({ [KEY]: text }), "u1", ROOT)).toBeNull();
  });

  it.each([
    ["", ROOT],
    ["u1", "not-a-uuid"],
  ])("refuses the owner (%j, %j)", (user, root) => {
    const storage = memoryStorage();
    expect(() => readRootWriter(storage, user, root)).toThrow(kInvalidCredentialOwnerText);
    expect(() => writeRootWriter(storage, user, root, { writer: "w", generation: 1 })).toThrow(
      kInvalidCredentialOwnerText,
    );
    expect(storage.data.size).toBe(0);
  });
});

describe("adoption mark and former mirrors", () => {
  it("tests and clears the adoption-pending mark", () => {
    const storage = memoryStorage({ [`orvane4:roots:${ROOT}:adoption-pending`]: "true" });
    expect(isAdoptionPending(storage, ROOT)).toBe(true);
    clearAdoptionPending(storage, ROOT);
    expect(isAdoptionPending(storage, ROOT)).toBe(false);
  });

  it.each([
    { name: "under the former path", key: "orvane4:mirror:u1:/old notes:baseline", found: true },
    {
      name: "under the URI-encoded former path",
      key: `orvane4:mirror:u1:${encodeURIComponent("/old notes")}:baseline`,
      found: true,
    },
    { name: "under the current path", key: "orvane4:mirror:u1:/new:baseline", found: true },
    { name: "for another account", key: "orvane4:mirror:u2:/old notes:baseline", found: false },
    { name: "only a cursor", key: "orvane4:mirror:u1:/old notes:cursor", found: false },
  ])("finds a former baseline $name: $found", ({ key, found }) => {
    const storage = memoryStorage({
      [`orvane4:roots:${ROOT}:legacy-path`]: "/old notes",
      [key]: "{}",
    });
    expect(hasLegacyMirror(storage, { id: ROOT, path: "/new" }, "u1")).toBe(found);
  });
});
