import fc from "fast-check";
import { describe, expect, it } from "vitest";
import {
  closeTab,
  forgetTab,
  isTearOff,
  kClosedTabsMax,
  kEmptyTabs,
  moveTab,
  openTab,
  renameTabId,
  switchTarget,
  tabToClose,
  takeReopen,
  type TabsState,
} from "./tabs";

const ids = ["a", "b", "c", "d", "e", "f"];
const state = (tabs: string[], active: string | null, closed: string[] = []): TabsState => ({
  tabs,
  active,
  closed,
});

type Op =
  | { op: "open"; id: string; newTab: boolean }
  | { op: "close"; id: string }
  | { op: "reopen" }
  | { op: "move"; id: string; target: string; after: boolean }
  | { op: "rename"; from: string; to: string }
  | { op: "forget"; id: string };

const id = fc.constantFrom(...ids, ...Array.from({ length: 30 }, (_, k) => `n${k}`));
const op: fc.Arbitrary<Op> = fc.oneof(
  fc.record({ op: fc.constant("open" as const), id, newTab: fc.boolean() }),
  fc.record({ op: fc.constant("close" as const), id }),
  fc.constant({ op: "reopen" as const }),
  fc.record({ op: fc.constant("move" as const), id, target: id, after: fc.boolean() }),
  fc.record({ op: fc.constant("rename" as const), from: id, to: id }),
  fc.record({ op: fc.constant("forget" as const), id }),
);

function apply(s: TabsState, o: Op): TabsState {
  switch (o.op) {
    case "open":
      return openTab(s, o.id, o.newTab);
    case "close":
      return closeTab(s, o.id).state;
    case "reopen": {
      const taken = takeReopen(s, () => true);
      return taken.id === null ? taken.state : openTab(taken.state, taken.id, true);
    }
    case "move":
      return moveTab(s, o.id, o.target, o.after ? "after" : "before");
    case "rename":
      return renameTabId(s, o.from, o.to);
    case "forget":
      return forgetTab(s, o.id);
  }
}

const unique = (list: readonly string[]) => new Set(list).size === list.length;

describe("tabs over random runs", () => {
  it("never hold a tab twice, keep the active tab in the list or none, and at most 25 distinct closed ids", () => {
    fc.assert(
      fc.property(fc.array(op, { maxLength: 120 }), (ops) => {
        let s = kEmptyTabs;
        for (const o of ops) {
          s = apply(s, o);
          expect(unique(s.tabs)).toBe(true);
          expect(s.active === null || s.tabs.includes(s.active)).toBe(true);
          expect(s.closed.length).toBeLessThanOrEqual(kClosedTabsMax);
          expect(unique(s.closed)).toBe(true);
        }
      }),
      { numRuns: 400 },
    );
  });
});

describe("opening", () => {
  it.each([
    ["an open tab is activated", state(["a", "b"], "a"), "b", false, state(["a", "b"], "b")],
    [
      "replaces the active tab in place",
      state(["a", "b", "c"], "b"),
      "d",
      false,
      state(["a", "d", "c"], "d"),
    ],
    ["a new tab is appended", state(["a", "b"], "a"), "d", true, state(["a", "b", "d"], "d")],
    ["no tab: appended", state([], null), "a", false, state(["a"], "a")],
    ["the active note not a tab: appended", state(["a"], null), "b", false, state(["a", "b"], "b")],
  ])("%s", (_name, before, note, newTab, after) =>
    expect(openTab(before, note, newTab)).toEqual(after),
  );
});

describe("closing", () => {
  it("the active tab gives way to the tab now at its place, else the one before", () => {
    expect(closeTab(state(["a", "b", "c"], "b"), "b")).toMatchObject({
      next: "c",
      wasActive: true,
      state: state(["a", "c"], "c", ["b"]),
    });
    expect(closeTab(state(["a", "b", "c"], "c"), "c")).toMatchObject({
      next: "b",
      state: { active: "b" },
    });
    expect(closeTab(state(["a"], "a"), "a")).toMatchObject({
      next: null,
      wasActive: true,
      state: state([], null, ["a"]),
    });
  });

  it("an inactive tab is just removed", () => {
    expect(closeTab(state(["a", "b"], "a"), "b")).toEqual({
      next: null,
      wasActive: false,
      state: state(["a"], "a", ["b"]),
    });
  });

  it("close-tab takes the active tab, or the last when the active note is not a tab", () => {
    expect(tabToClose(state(["a", "b"], "a"))).toBe("a");
    expect(tabToClose(state(["a", "b"], null))).toBe("b");
    expect(tabToClose(state([], null))).toBeNull();
  });

  it("a closed id closed again moves to the end of the list", () => {
    let s = state(["a", "b"], "a", ["b", "x"]);
    s = closeTab(s, "b").state;
    expect(s.closed).toEqual(["x", "b"]);
  });
});

describe("reopening", () => {
  it("after 30 closes only the last 25 come back, newest first", () => {
    let s = kEmptyTabs;
    for (let k = 0; k < 30; k++) s = openTab(s, `n${k}`, true);
    for (let k = 0; k < 30; k++) s = closeTab(s, `n${k}`).state;
    const back: string[] = [];
    for (;;) {
      const taken = takeReopen(s, () => true);
      if (taken.id === null) break;
      back.push(taken.id);
      s = openTab(taken.state, taken.id, true);
    }
    expect(back).toEqual(Array.from({ length: 25 }, (_, k) => `n${29 - k}`));
  });

  it("skips ids that are open again or no longer known, and drops them", () => {
    const s = state(["b"], "b", ["gone", "a", "b"]);
    const taken = takeReopen(s, (id) => id !== "gone");
    expect(taken.id).toBe("a");
    expect(taken.state.closed).toEqual(["gone"]);
    expect(takeReopen(state(["b"], "b", ["gone", "b"]), (id) => id !== "gone")).toEqual({
      id: null,
      state: state(["b"], "b"),
    });
    expect(takeReopen(kEmptyTabs, () => true).id).toBeNull();
  });
});

describe("switching", () => {
  const three = state(["a", "b", "c"], "a");
  it.each([
    [{ position: 9 }, "c"],
    [{ position: 4 }, null],
    [{ position: 2 }, "b"],
    ["next", "b"],
    ["previous", "c"],
  ] as const)("%j with three tabs → %s", (key, target) =>
    expect(switchTarget(three, key)).toBe(target),
  );

  it("with fewer than two tabs nothing happens", () => {
    expect(switchTarget(state(["a"], "a"), "next")).toBeNull();
    expect(switchTarget(state(["a"], "a"), { position: 9 })).toBeNull();
  });

  it("wraps from the last to the first", () =>
    expect(switchTarget(state(["a", "b", "c"], "c"), "next")).toBe("a"));
});

describe("moving and renaming", () => {
  it("moves a tab before or after another", () => {
    expect(moveTab(state(["a", "b", "c"], "a"), "a", "c", "after").tabs).toEqual(["b", "c", "a"]);
    expect(moveTab(state(["a", "b", "c"], "a"), "c", "a", "before").tabs).toEqual(["c", "a", "b"]);
    expect(moveTab(state(["a", "b"], "a"), "a", "a", "after").tabs).toEqual(["a", "b"]);
  });

  it("a renamed note keeps its tab, its place and the active mark", () => {
    expect(renameTabId(state(["a", "b"], "b", ["b"]), "b", "B")).toEqual(
      state(["a", "B"], "B", ["B"]),
    );
    expect(renameTabId(state(["a", "b"], "a"), "b", "a")).toEqual(state(["a"], "a"));
  });
});

describe("tearing off", () => {
  const base = { x: 500, width: 1100, height: 720 };
  it.each([
    [{ ...base, y: 100, barBottom: 40 }, true],
    [{ ...base, y: 96, barBottom: 40 }, false],
    [{ ...base, y: 47, barBottom: null }, true],
    [{ ...base, y: 30, barBottom: null }, false],
    [{ ...base, x: 1095, y: 30, barBottom: 40 }, true],
    [{ ...base, x: 4, y: 30, barBottom: 40 }, true],
  ])("%j → %s", (geometry, tears) => expect(isTearOff(geometry)).toBe(tears));
});
