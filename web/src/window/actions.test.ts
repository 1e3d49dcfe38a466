import { describe, expect, it } from "vitest";
import { MENU_IDS, MENU_PREFIXED_IDS } from "../native";
import {
  actionForKey,
  actionForMenuId,
  chordOf,
  kActionTable,
  kIgnoredMenuIds,
  runMenuId,
  type ActionRow,
  type WindowActions,
} from "./actions";

// Compile-time, checked by `tsc`: a row naming an id the native menu does not have fails.
export const kMisspeltMenuId: ActionRow = {
  name: "New note",
  // @ts-expect-error "new-notes" is no id of the native menu
  menuIds: ["new-notes"],
  perform: (a) => a.newNote(),
};

function recorder() {
  const calls: string[] = [];
  const actions = new Proxy({} as WindowActions, {
    get:
      (_t, name: string) =>
      (...args: unknown[]) => {
        calls.push(args.length ? `${name} ${JSON.stringify(args[0])}` : name);
        return true;
      },
  });
  return { calls, actions };
}

describe("the native menu's ids (its table in src/lib/commands.json)", () => {
  it("each maps to an action or a deliberate ignore", () => {
    const ids: readonly string[] = [...MENU_IDS, ...MENU_PREFIXED_IDS];
    const unmapped = ids.filter(
      (id) => !actionForMenuId(id) && !(kIgnoredMenuIds as readonly string[]).includes(id),
    );
    expect(unmapped).toEqual([]);
  });

  it("no id is taken by two rows of the action table", () => {
    const tableIds = kActionTable.flatMap((row) => row.menuIds ?? []);
    expect(new Set(tableIds).size).toBe(tableIds.length);
  });
});

describe("running menu ids", () => {
  it.each([
    ["new-tab", ["newNote"]],
    ["close-window", ["closeWindow"]],
    ["quick-open", ["openSearch"]],
    ["settings", ['navigate "/app/settings/account"']],
    ["shortcuts", ['navigate "/app/settings/about#shortcuts"']],
    ["back", ['history "back"']],
    ["fmt:bold", ['delegate "fmt:bold"']],
    ["save-as:pdf", ['delegate "save-as:pdf"']],
    ["print", ['delegate "print"']],
    ["toggle-dark", ["toggleTheme"]],
    ["save", ["save"]],
    ["choose-folder", ["chooseFolder"]],
    ["save-as", []],
    ["fmt:", []],
    ["nonsense", []],
  ])("%s → %j", (id, expected) => {
    const { calls, actions } = recorder();
    runMenuId(actions, id);
    expect(calls).toEqual(expected);
  });
});

describe("the page's keys", () => {
  const ev = (
    key: string,
    mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean; shiftKey: boolean }> = {},
  ) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    ...mods,
  });

  it.each([
    [ev("S", { ctrlKey: true, shiftKey: true }), false, "Mod+Shift+s"],
    [ev("s", { metaKey: true }), true, "Mod+s"],
    [ev("s", { metaKey: true }), false, "s"],
    [ev("Tab", { ctrlKey: true, shiftKey: true }), false, "Mod+Shift+Tab"],
    [ev("\\", { ctrlKey: true }), false, "Mod+\\"],
  ])("%j (mac %s) is %s", (event, mac, chord) => expect(chordOf(event, mac)).toBe(chord));

  // WebKitGTK names no key for some chords and gives only the physical key's code.
  it.each([
    [
      { ...ev("Unidentified", { ctrlKey: true, shiftKey: true }), code: "Tab" },
      "Mod+Shift+Tab",
      "Previous tab",
    ],
    [{ ...ev("Unidentified", { ctrlKey: true }), code: "Tab" }, "Mod+Tab", "Next tab"],
    [
      { ...ev("Unidentified", { ctrlKey: true, altKey: true }), code: "ArrowLeft" },
      "Mod+Alt+ArrowLeft",
      "Previous tab",
    ],
    [{ ...ev("Unidentified", { ctrlKey: true }), code: "Digit3" }, "Mod+3", "Tab by position"],
    [{ ...ev("Unidentified", { ctrlKey: true }), code: "KeyS" }, "Mod+s", "Save"],
    [{ ...ev("Unidentified", { ctrlKey: true }), code: "BracketLeft" }, "Mod+[", null],
    [{ ...ev("Unidentified", { ctrlKey: true }), code: "Lang1" }, "Mod+Unidentified", null],
    [ev("Unidentified", { ctrlKey: true }), "Mod+Unidentified", null],
    // A key the engine did name wins over its code (another keyboard layout).
    [{ ...ev("z", { ctrlKey: true }), code: "KeyY" }, "Mod+z", null],
  ])("%j is %s in the shell (%s)", (event, chord, name) => {
    expect(chordOf(event, false)).toBe(chord);
    expect(actionForKey(chord, { nativeShell: true, early: false })?.row.name ?? null).toBe(name);
  });

  it.each([
    ["Mod+,", true, true, "Settings"],
    ["Mod+,", true, false, null],
    ["Mod+o", false, false, "Search"],
    ["Mod+o", false, true, null],
    ["Mod+9", true, false, "Tab by position"],
    ["Mod+9", false, false, null],
    ["Mod+Tab", true, false, "Next tab"],
    ["Mod+Tab", false, false, null],
    ["Mod+\\", true, false, "Sidebar"],
    ["Mod+\\", false, false, "Sidebar"],
    ["Mod+p", false, false, null],
    ["Mod+Shift+s", false, false, null],
    ["Mod+f", false, false, "Find in note"],
    ["Mod+f", true, false, null],
  ])("%s in the shell %s (early %s) → %s", (chord, nativeShell, early, name) => {
    expect(actionForKey(chord, { nativeShell, early })?.row.name ?? null).toBe(name);
  });

  it("no chord belongs to two rows in one place", () => {
    const seen = new Map<string, string>();
    for (const row of kActionTable)
      for (const key of row.keys ?? []) {
        for (const scope of key.scope === "everywhere" ? ["shell", "browser"] : [key.scope]) {
          const slot = `${scope} ${key.chord}`;
          expect(seen.get(slot), slot).toBeUndefined();
          seen.set(slot, row.name);
        }
      }
  });

  it("Ctrl+9 takes the last tab's position", () => {
    const { calls, actions } = recorder();
    const match = actionForKey("Mod+9", { nativeShell: true, early: false })!;
    match.row.perform(actions, match.id);
    expect(calls).toEqual(['switchTab {"position":9}']);
  });
});
