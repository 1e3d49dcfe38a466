import { describe, expect, it } from "vitest";
import { filterSlashItems, kRecentKey, kSlashItems, readRecent, rememberPick } from "./slash-items";

const ids = (typed: string, recent: string[] = []) =>
  filterSlashItems(typed, recent).map((section) => [
    section.group,
    section.items.map((item) => item.id),
  ]);

const memory = (initial: Record<string, string> = {}) => {
  const values = new Map(Object.entries(initial));
  return {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
    values,
  };
};

describe("the slash menu's filter", () => {
  it("has the 29 items in catalogue order", () => {
    expect(kSlashItems).toHaveLength(29);
    expect(new Set(kSlashItems.map((item) => item.id)).size).toBe(29);
  });

  it.each([
    ["h2", [["Basic", ["heading-2"]]]],
    [" H2 ", [["Basic", ["heading-2"]]]],
    ["mermaid", [["Media", ["code-block"]]]],
    ["callout", [["Basic", ["callout-note", "callout-tip", "callout-warning", "callout-danger"]]]],
    ["zzzz", []],
  ])("/%s", (typed, expected) => {
    expect(ids(typed as string)).toEqual(expected);
  });

  it("puts the recent items first under Recent, then the rest without them", () => {
    const sections = filterSlashItems("", ["quote", "table", "gone-item"]);
    expect(sections[0]).toMatchObject({ group: "Recent" });
    expect(sections[0]!.items.map((item) => item.id)).toEqual(["quote", "table"]);
    const rest = sections.slice(1).flatMap((section) => section.items.map((item) => item.id));
    expect(rest).toEqual(
      kSlashItems.map((item) => item.id).filter((id) => id !== "quote" && id !== "table"),
    );
    // A recent item the query filters out is not shown.
    expect(ids("h1", ["quote"])).toEqual([["Basic", ["heading-1"]]]);
  });
});

describe("recent picks", () => {
  it("keeps the last five of six picks, newest first", () => {
    const storage = memory();
    let recent: string[] = [];
    for (const id of ["text", "quote", "table", "divider", "toggle", "embed"])
      recent = rememberPick(() => storage, recent, id);
    expect(JSON.parse(storage.values.get(kRecentKey)!)).toEqual([
      "embed",
      "toggle",
      "divider",
      "table",
      "quote",
    ]);
    expect(rememberPick(() => storage, recent, "table")).toEqual([
      "table",
      "embed",
      "toggle",
      "divider",
      "quote",
    ]);
  });

  it.each([
    ["non-strings dropped", JSON.stringify(["a", 3, null, "b"]), ["a", "b"]],
    ["cut to five", JSON.stringify(["a", "b", "c", "d", "e", "f"]), ["a", "b", "c", "d", "e"]],
    ["not JSON", "{", []],
    ["not a list", JSON.stringify({ a: 1 }), []],
  ])("reading: %s", (_name, stored, expected) => {
    expect(readRecent(() => memory({ [kRecentKey]: stored }))).toEqual(expected);
  });

  it("answers none, and stores nothing, when storage cannot be reached", () => {
    const broken = () => {
      throw new Error("SecurityError");
    };
    expect(readRecent(broken)).toEqual([]);
    expect(rememberPick(broken, [], "text")).toEqual(["text"]);
  });
});
