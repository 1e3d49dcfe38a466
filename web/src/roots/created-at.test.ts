import { describe, expect, it } from "vitest";
import {
  copyCreationTimes,
  creationTimesOf,
  gatherCreationTimes,
  rewriteCreationTimeIds,
} from "./created-at";
import { memoryStorage } from "./testing/memory-storage";

const KEY = "orvane4:vault:createdAt";

describe("creation times", () => {
  it.each(["not json", "[1,2]", '"text"', "null"])("count stored %s as none", (text) => {
    const storage = memoryStorage({ [KEY]: text });
    expect(creationTimesOf(storage, "/a")).toEqual({});
    copyCreationTimes(storage, "/a", "/b");
    expect(storage.getItem(KEY)).toBe(text);
  });

  it("copies a folder's times to its new path, the new path's own times winning", () => {
    const storage = memoryStorage({
      [KEY]: JSON.stringify({ "/a": { x: 1, y: 2, bad: "3" }, "/b": { y: 20 } }),
    });
    copyCreationTimes(storage, "/a", "/b");
    expect(JSON.parse(storage.getItem(KEY)!)).toEqual({
      "/a": { x: 1, y: 2, bad: "3" },
      "/b": { x: 1, y: 20 },
    });
  });

  it("gathers several paths under one, the first path's entries winning, ids mapped or dropped", () => {
    const storage = memoryStorage({
      [KEY]: JSON.stringify({ "/old": { "a.md": 1, drop: 9 }, "/new": { "a.md": 5, "b.md": 6 } }),
    });
    const map = (id: string) => (id === "drop" ? undefined : `fr:r/${id}`);
    gatherCreationTimes(storage, ["/old", "/new"], "/new", map);
    expect(JSON.parse(storage.getItem(KEY)!)["/new"]).toEqual({ "fr:r/a.md": 1, "fr:r/b.md": 6 });
  });

  it("rewrites ids under one path and leaves the others", () => {
    const storage = memoryStorage({
      [KEY]: JSON.stringify({ "/a": { old: 1, keep: 2 }, "/b": { old: 3 } }),
    });
    rewriteCreationTimeIds(storage, "/a", (id) => (id === "old" ? "new" : undefined));
    expect(JSON.parse(storage.getItem(KEY)!)).toEqual({
      "/a": { new: 1, keep: 2 },
      "/b": { old: 3 },
    });
  });
});
