import { describe, expect, it } from "vitest";
import {
  findQueryFromSelection,
  kPlaceholders,
  kSourceViewKey,
  placeholderFor,
  readSourceView,
  surfaceFor,
  writeSourceView,
  type KeyValue,
} from "./surface-prefs";

function storage(
  initial: Record<string, string> = {},
  fails = false,
): KeyValue & { data: Record<string, string> } {
  const data = { ...initial };
  return {
    data,
    getItem: (key) => {
      if (fails) throw new Error("SecurityError");
      return data[key] ?? null;
    },
    setItem: (key, value) => {
      if (fails) throw new Error("QuotaExceededError");
      data[key] = value;
    },
  };
}

describe("the surface's page choices", () => {
  it.each([
    [{ [kSourceViewKey]: "1" }, false, true],
    [{ [kSourceViewKey]: "0" }, false, false],
    [{ [kSourceViewKey]: "yes" }, false, false],
    [{}, false, false],
    [{ [kSourceViewKey]: "1" }, true, false],
  ])("reads the source view from %j (failing: %s) as %s", (initial, fails, source) => {
    expect(readSourceView(storage(initial, fails))).toBe(source);
  });

  it("writes the source view as 1 or 0 and ignores a failing storage", () => {
    const store = storage();
    writeSourceView(store, true);
    expect(store.data[kSourceViewKey]).toBe("1");
    writeSourceView(store, false);
    expect(store.data[kSourceViewKey]).toBe("0");
    expect(() => writeSourceView(storage({}, true), true)).not.toThrow();
  });

  it.each([
    ["a.pdf", true, false, "pdf"],
    ["a.md", true, false, "markdown"],
    ["a.md", false, false, "block"],
    ["a.md", false, true, "markdown"],
    ["a.json", false, false, "markdown"],
    ["tool.py", false, false, "markdown"],
  ] as const)(
    "shows %s (shell %s, source %s) in the %s surface",
    (path, nativeShell, sourceView, surface) => {
      expect(surfaceFor(path, { nativeShell, sourceView })).toBe(surface);
    },
  );

  it.each([
    [{ platform: "desktop", hasFolderRoot: false, signedIn: false }, kPlaceholders.desktopNoFolder],
    [{ platform: "desktop", hasFolderRoot: true, signedIn: true }, ""],
    [{ platform: "mobile", hasFolderRoot: false, signedIn: true }, kPlaceholders.phone],
    [{ platform: "web", hasFolderRoot: false, signedIn: true }, kPlaceholders.signedIn],
    [{ platform: "web", hasFolderRoot: false, signedIn: false }, kPlaceholders.browser],
  ] as const)("has the placeholder for %j", (where, text) => {
    expect(placeholderFor(where)).toBe(text);
  });

  it.each([
    ["", null],
    ["x", "x"],
    ["y".repeat(30), "y".repeat(30)],
    ["z".repeat(199), "z".repeat(199)],
    ["z".repeat(200), null],
    ["w".repeat(250), null],
  ])("takes a selection of %j as the find query %j", (selected, query) => {
    expect(findQueryFromSelection(selected)).toBe(query);
  });
});
