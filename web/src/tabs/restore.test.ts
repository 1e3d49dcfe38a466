import { describe, expect, it } from "vitest";
import { keepsTabs, parseStoredTabs, restoreTabs, serializeTabs } from "./restore";

const R1 = "11111111-1111-4111-8111-111111111111";
const R2 = "22222222-2222-4222-8222-222222222222";
const roots = [
  { id: R1, state: "unavailable" },
  { id: R2, state: "available" },
];
const stored = (tabs: string[], active: string | null) => JSON.stringify({ tabs, active });

describe("restoring tabs", () => {
  it.each([
    ["main", true],
    [null, true],
    ["main-1", false],
    ["capture", false],
  ])("the window %s keeps tabs: %s", (label, keeps) => expect(keepsTabs(label)).toBe(keeps));

  it.each([
    [
      "saved tabs and active",
      stored(
        [
          "fr:22222222-2222-4222-8222-222222222222/a.md",
          "fr:22222222-2222-4222-8222-222222222222/b.md",
        ],
        "fr:22222222-2222-4222-8222-222222222222/b.md",
      ),
      null,
      {
        tabs: [
          "fr:22222222-2222-4222-8222-222222222222/a.md",
          "fr:22222222-2222-4222-8222-222222222222/b.md",
        ],
        active: "fr:22222222-2222-4222-8222-222222222222/b.md",
        selectedRootId: R2,
      },
    ],
    [
      "the addressed note is added and active",
      stored(
        ["fr:22222222-2222-4222-8222-222222222222/a.md"],
        "fr:22222222-2222-4222-8222-222222222222/a.md",
      ),
      "fr:11111111-1111-4111-8111-111111111111/c.md",
      {
        tabs: [
          "fr:22222222-2222-4222-8222-222222222222/a.md",
          "fr:11111111-1111-4111-8111-111111111111/c.md",
        ],
        active: "fr:11111111-1111-4111-8111-111111111111/c.md",
        selectedRootId: R1,
      },
    ],
    [
      "a saved active id not in the list: the first tab",
      stored(
        ["fr:22222222-2222-4222-8222-222222222222/a.md"],
        "fr:22222222-2222-4222-8222-222222222222/zz.md",
      ),
      null,
      {
        tabs: ["fr:22222222-2222-4222-8222-222222222222/a.md"],
        active: "fr:22222222-2222-4222-8222-222222222222/a.md",
        selectedRootId: R2,
      },
    ],
    [
      "no tabs: the first root that is not unavailable",
      null,
      null,
      { tabs: [], active: null, selectedRootId: R2 },
    ],
    [
      "broken JSON counts as nothing",
      "{tabs:",
      null,
      { tabs: [], active: null, selectedRootId: R2 },
    ],
    [
      "repeats and non-texts are dropped",
      JSON.stringify({
        tabs: [
          "fr:22222222-2222-4222-8222-222222222222/a.md",
          3,
          "fr:22222222-2222-4222-8222-222222222222/a.md",
        ],
        active: 5,
      }),
      null,
      {
        tabs: ["fr:22222222-2222-4222-8222-222222222222/a.md"],
        active: "fr:22222222-2222-4222-8222-222222222222/a.md",
        selectedRootId: R2,
      },
    ],
  ])("with roots: %s", (_name, text, addressed, expected) => {
    expect(
      restoreTabs({
        withRoots: true,
        stored: text,
        addressed,
        roots,
        exists: () => false,
        newest: null,
      }),
    ).toEqual(expected);
  });

  it("with roots all unavailable and no tabs, the first root", () => {
    expect(
      restoreTabs({
        withRoots: true,
        stored: null,
        addressed: null,
        roots: [roots[0]!],
        exists: () => true,
        newest: null,
      }).selectedRootId,
    ).toBe(R1);
  });

  it.each([
    [
      "saved tabs filtered to notes that exist",
      stored(["a", "gone", "b"], "b"),
      null,
      { tabs: ["a", "b"], active: "b" },
    ],
    ["the addressed note wins", stored(["a"], "a"), "c", { tabs: ["a", "c"], active: "c" }],
    [
      "a gone active id: the first tab",
      stored(["a", "b"], "gone"),
      null,
      { tabs: ["a", "b"], active: "a" },
    ],
    ["nothing stored: the newest note", null, null, { tabs: ["n"], active: "n" }],
  ])("elsewhere: %s", (_name, text, addressed, expected) => {
    const exists = (id: string) => ["a", "b", "c", "n"].includes(id);
    expect(
      restoreTabs({ withRoots: false, stored: text, addressed, roots: [], exists, newest: "n" }),
    ).toEqual({ ...expected, selectedRootId: null });
  });

  it("writes back only with a tab or an active note", () => {
    expect(serializeTabs([], null)).toBeNull();
    expect(parseStoredTabs(serializeTabs(["a"], "a"))).toEqual({ tabs: ["a"], active: "a" });
  });
});
