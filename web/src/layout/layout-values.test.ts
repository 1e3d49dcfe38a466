import { describe, expect, it } from "vitest";
import { isDark, nextTheme, parseSidebarWidth, parseTheme, storedTheme, type Theme } from "./prefs";
import { analyticsScopeOf } from "./scope";
import { syncProblem, syncStatusLabel } from "./sync-status";
import { copyTitle, cutWithEllipsis, notePreview } from "../base/text-cuts";

describe("syncStatusLabel", () => {
  it.each([
    [{ status: null, dirty: 3 }, null],
    [{ status: "synced", dirty: 0 }, "Synced"],
    [{ status: "synced", dirty: 1 }, "1 not synced yet"],
    [{ status: "synced", dirty: 2 }, "2 not synced yet"],
    [{ status: "syncing", dirty: 2 }, "Syncing…"],
    [{ status: "offline", dirty: 0 }, "Offline — will retry"],
    [{ status: "offline", dirty: 2 }, "Offline — 2 waiting"],
    [{ status: "error", dirty: 0 }, "Sync error — tap to retry"],
    [{ status: "blocked", dirty: 0, rejected: 1 }, "1 note needs sync review"],
    [{ status: "blocked", dirty: 0, rejected: 3 }, "3 notes need sync review"],
    [{ status: "conflict", dirty: 0 }, "Edit needs review"],
    [{ status: "conflict", dirty: 1 }, "Edit needs review"],
    [{ status: "conflict", dirty: 2 }, "2 edits need review"],
  ] as const)("%j → %s", (sync, label) => expect(syncStatusLabel(sync)).toBe(label));

  it.each([
    ["offline", "Offline"],
    ["error", "Sync error"],
    ["blocked", "Sync error"],
    ["conflict", "Sync error"],
    ["synced", null],
    ["syncing", null],
  ] as const)("the dot of %s", (status, problem) =>
    expect(syncProblem({ status, dirty: 0 })).toBe(problem),
  );
});

describe("stored layout settings", () => {
  it.each([
    ["199", 248],
    ["361", 248],
    ["abc", 248],
    ["", 248],
    ["250.5", 248],
    [null, 248],
    ["200", 200],
    ["360", 360],
    ["300", 300],
  ])("width %s → %s", (text, width) => expect(parseSidebarWidth(text)).toBe(width));

  it("the theme cycles light → dark → system → light, the key absent at system", () => {
    const seen: [Theme, string | null][] = [];
    let theme = parseTheme("light");
    for (let i = 0; i < 3; i++) {
      theme = nextTheme(theme);
      seen.push([theme, storedTheme(theme)]);
    }
    expect(seen).toEqual([
      ["dark", "dark"],
      ["system", null],
      ["light", "light"],
    ]);
    expect(parseTheme("purple")).toBe("system");
    expect([isDark("system", true), isDark("system", false), isDark("light", true)]).toEqual([
      true,
      false,
      false,
    ]);
  });
});

describe("the storage scope", () => {
  it.each([
    [null, "browser"],
    ["a", "user-1r9wi7g"],
    ["é", "user-tz86ys"],
  ])("%s → %s", (id, scope) => expect(analyticsScopeOf(id)).toBe(scope));
});

describe("cuts and copies", () => {
  it("cuts count code points and end in …", () => {
    const emoji = "😀".repeat(40);
    const cut = cutWithEllipsis(emoji, 36);
    expect(Array.from(cut)).toHaveLength(36);
    expect(cut.endsWith("…")).toBe(true);
    expect(cutWithEllipsis("short", 36)).toBe("short");
    expect(cutWithEllipsis("x".repeat(36), 36)).toBe("x".repeat(36));
  });

  it("copies are (copy), then (copy 2), (copy 3), with the title cut to 70 code points", () => {
    expect(copyTitle("Plan", new Set())).toBe("Plan (copy)");
    expect(copyTitle("Plan", new Set(["Plan (copy)"]))).toBe("Plan (copy 2)");
    expect(copyTitle("Plan", new Set(["Plan (copy)", "Plan (copy 2)"]))).toBe("Plan (copy 3)");
    expect(copyTitle("🎉".repeat(80), new Set())).toBe(`${"🎉".repeat(70)} (copy)`);
  });

  it.each([
    ["# Plan\n\nFirst line", "Plan", "First line"],
    ["# Plan\n> [!orvane-summary] x\n- item one", "Plan", "item one"],
    ["# Plan\n\n## Sub", "Plan", "Sub"],
    ["1. step", "T", "step"],
    ["> quoted", "T", "quoted"],
    ["- [ ] todo", "T", "todo"],
    ["\n\n  ", "T", ""],
  ])("preview of %j", (markdown, title, preview) =>
    expect(notePreview(markdown, title)).toBe(preview),
  );

  it("a preview is cut to 180 code points", () => {
    expect(Array.from(notePreview("ü".repeat(300), "T"))).toHaveLength(180);
  });
});
