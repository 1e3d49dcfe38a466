import { describe, expect, it } from "vitest";
import {
  canonicalSettingsAddress,
  kSettingsPageNames,
  kSettingsSections,
  resolveSection,
  sectionNameOfPath,
} from "./sections";

describe("settings sections", () => {
  it("lists the five sections in order, then the aliases, each with a page", () => {
    expect(kSettingsSections.map((s) => [s.id, s.label])).toEqual([
      ["account", "Account"],
      ["ai", "AI"],
      ["connections", "Connections"],
      ["appearance", "Appearance"],
      ["about", "About"],
    ]);
    expect(kSettingsPageNames).toEqual([
      "account",
      "ai",
      "connections",
      "appearance",
      "about",
      "byok",
      "api",
      "editor",
      "data",
    ]);
  });

  it.each([
    [null, { kind: "index" }],
    ["", { kind: "index" }],
    ["about", { kind: "section", id: "about", alias: null }],
    ["editor", { kind: "section", id: "appearance", alias: "editor" }],
    ["byok", { kind: "section", id: "connections", alias: "byok" }],
    ["api", { kind: "section", id: "connections", alias: "api" }],
    ["data", { kind: "section", id: "account", alias: "data" }],
    ["nothing", { kind: "unknown", name: "nothing" }],
    ["toString", { kind: "unknown", name: "toString" }],
    ["About", { kind: "unknown", name: "About" }],
  ])("resolves %j", (name, resolution) => {
    expect(resolveSection(name)).toEqual(resolution);
  });

  it.each([
    ["/app/settings", ""],
    ["/app/settings/", ""],
    ["/app/settings.html", ""],
    ["/app/settings/about", "about"],
    ["/app/settings/about.html", "about"],
    ["/app/settings/about/", "about"],
    ["/app/settings/no%20such", "no such"],
    ["/app/settings/a/b", "a/b"],
    ["/app/settingsx", null],
    ["/app/notes", null],
  ])("reads the section name of %s", (path, name) => {
    expect(sectionNameOfPath(path)).toBe(name);
  });

  it.each([
    ["/app/settings/editor", "#x", "/app/settings/appearance#x"],
    ["/app/settings/editor", "", "/app/settings/appearance"],
    ["/app/settings/byok", "", "/app/settings/connections"],
    ["/app/settings/api", "#keys", "/app/settings/connections#keys"],
    ["/app/settings/data", "", "/app/settings/account"],
    ["/app/settings/about", "#shortcuts", null],
    ["/app/settings/nothing", "", null],
    ["/app/settings", "", null],
  ])("replaces %s%s with %j", (path, hash, address) => {
    expect(canonicalSettingsAddress(path, hash)).toBe(address);
  });
});
