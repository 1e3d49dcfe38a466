import { describe, expect, it, vi } from "vitest";
import { createAppState } from "./app-state";

describe("AppState", () => {
  it("replaces the record and calls only subscribers of a changed field", () => {
    const store = createAppState();
    const notes = vi.fn();
    const both = vi.fn();
    store.subscribe(["notes"], notes);
    store.subscribe(["editorReady", "pendingProposals"], both);
    const first = store.get();
    store.update({ editorReady: true });
    expect(store.get()).not.toBe(first);
    expect(first.editorReady).toBe(false);
    expect([notes.mock.calls.length, both.mock.calls.length]).toEqual([0, 1]);
    store.update({ editorReady: true, pendingProposals: 0 });
    expect(both).toHaveBeenCalledTimes(1);
    const same = store.get();
    store.update({ notes: same.notes });
    expect(store.get()).toBe(same);
    store.update({ notes: [{ id: "a", title: "A", updatedAt: 1 }] });
    expect(notes).toHaveBeenCalledTimes(1);
  });

  it("a subscriber that leaves during a call does not stop the others", () => {
    const store = createAppState();
    const calls: string[] = [];
    const stop = store.subscribe(["treeEpoch"], () => {
      calls.push("a");
      stop();
    });
    store.subscribe(["treeEpoch"], () => calls.push("b"));
    store.update({ treeEpoch: 1 });
    store.update({ treeEpoch: 2 });
    expect(calls).toEqual(["a", "b", "b"]);
  });
});
