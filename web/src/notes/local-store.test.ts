import { describe, expect, it } from "vitest";
import type { NoteRecord } from "../docmodel";
import { memoryStorage } from "../roots/testing/memory-storage";
import { kLocalDocsKey, localNoteStore } from "./local-store";

const note = (id: string, markdown: string, updatedAt: number): NoteRecord => ({
  id,
  title: id,
  markdown,
  createdAt: 1,
  updatedAt,
  rev: 1,
});

describe("localNoteStore reading its text once", () => {
  it("sees its own writes, another window's writes, and never a change that was not written", async () => {
    const storage = memoryStorage({
      [kLocalDocsKey]: JSON.stringify([note("a", "one", 1), note("b", "two", 2)]),
    });
    const store = localNoteStore(() => storage);
    expect((await store.list()).map((n) => n.id)).toEqual(["b", "a"]);

    // A record handed out cannot be changed behind the store's back.
    const a = (await store.get("a"))!;
    expect(() => {
      (a as { markdown: string }).markdown = "edited in place";
    }).toThrow(TypeError);
    expect((await store.get("a"))!.markdown).toBe("one");

    await store.put(note("a", "saved", 3));
    expect((await store.get("a"))!.markdown).toBe("saved");
    expect((await store.list()).map((n) => n.id)).toEqual(["a", "b"]);

    // Another window writes the same key: the next read parses the new text.
    storage.setItem(kLocalDocsKey, JSON.stringify([note("c", "three", 4)]));
    expect((await store.list()).map((n) => n.id)).toEqual(["c"]);
  });

  it("keeps what is stored when a write fails", async () => {
    const storage = memoryStorage({ [kLocalDocsKey]: JSON.stringify([note("a", "one", 1)]) });
    let full = false;
    const store = localNoteStore(() => ({
      getItem: (key: string) => storage.getItem(key),
      setItem: (key: string, value: string) => {
        if (full) throw new Error("QuotaExceededError");
        storage.setItem(key, value);
      },
      removeItem: (key: string) => storage.removeItem(key),
    }));
    full = true;
    await expect(store.put(note("a", "lost?", 2))).rejects.toThrow("Quota");
    await expect(store.put(note("b", "new", 2))).rejects.toThrow("Quota");
    expect((await store.list()).map((n) => [n.id, n.markdown])).toEqual([["a", "one"]]);
  });
});
