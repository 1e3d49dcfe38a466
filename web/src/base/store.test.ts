import { describe, expect, it } from "vitest";
import { createListeners, createStore } from "./store";

describe("listeners and a store", () => {
  it("tells each listener once per change, in order, and a removed one no more", () => {
    const listeners = createListeners();
    const heard: string[] = [];
    const stopA = listeners.add(() => heard.push("a"));
    listeners.add(() => {
      heard.push("b");
      // One added while a change is told hears the next change, not this one.
      listeners.add(() => heard.push("late"));
    });
    listeners.notify();
    stopA();
    listeners.notify();
    expect(heard).toEqual(["a", "b", "b", "late"]);
  });

  it("replaces its value on a change and stays quiet on the same value", () => {
    const store = createStore({ open: false, width: 248 });
    let told = 0;
    store.subscribe(() => told++);
    const first = store.get();
    store.set(first);
    store.update({ width: 260 });
    expect(told).toBe(1);
    expect(store.get()).toEqual({ open: false, width: 260 });
    expect(first).toEqual({ open: false, width: 248 });
  });
});
