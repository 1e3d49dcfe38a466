import { describe, expect, it } from "vitest";
import type { KeyValueStorage } from "../base/storage";
import {
  applyEditorPrefs,
  kEditorPrefsKey,
  readEditorPrefs,
  saveEditorPrefs,
  type EditorPrefs,
} from "./editor-prefs";

const memory = (
  entries: Record<string, string> = {},
): KeyValueStorage & { map: Map<string, string> } => {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => void map.set(key, value),
    removeItem: (key) => void map.delete(key),
  };
};

const refusing: KeyValueStorage = {
  getItem: () => {
    throw new Error("SecurityError");
  },
  setItem: () => {
    throw new Error("QuotaExceededError");
  },
  removeItem: () => {
    throw new Error("SecurityError");
  },
};

const root = () => {
  const attributes = new Map<string, string>();
  return {
    attributes,
    setAttribute: (name: string, value: string) => void attributes.set(name, value),
  };
};

const defaults: EditorPrefs = { typeface: "sans", measure: "normal", textScale: "normal" };

describe("editor preferences", () => {
  it.each<[string, string | null, EditorPrefs]>([
    ["missing", null, defaults],
    ["unknown values", '{"typeface":"comic","measure":"narrow","textScale":"tiny"}', defaults],
    [
      "kept values",
      '{"typeface":"mono","measure":"wide","textScale":"small"}',
      {
        typeface: "mono",
        measure: "wide",
        textScale: "small",
      },
    ],
    ["serif only", '{"typeface":"serif"}', { ...defaults, typeface: "serif" }],
    ["not JSON", "{typeface", defaults],
    ["a JSON array", '["serif"]', defaults],
    ["JSON null", "null", defaults],
    ["wrongly typed", '{"typeface":1,"measure":true,"textScale":{}}', defaults],
  ])("reads %s as the known values", (_, stored, prefs) => {
    const storage = memory(stored === null ? {} : { [kEditorPrefsKey]: stored });
    expect(readEditorPrefs(storage)).toEqual(prefs);
  });

  it("reads an unreadable storage as the defaults", () => {
    expect(readEditorPrefs(refusing)).toEqual(defaults);
    expect(readEditorPrefs(null)).toEqual(defaults);
  });

  it("applies the three root attributes", () => {
    const target = root();
    applyEditorPrefs(target, { typeface: "serif", measure: "wide", textScale: "small" });
    expect(Object.fromEntries(target.attributes)).toEqual({
      "data-editor-font": "serif",
      "data-editor-measure": "wide",
      "data-editor-scale": "small",
    });
  });

  it("stores the whole record and reads it back", () => {
    const storage = memory();
    const target = root();
    saveEditorPrefs(storage, target, { typeface: "mono", measure: "normal", textScale: "small" });
    expect(JSON.parse(storage.map.get(kEditorPrefsKey)!)).toEqual({
      typeface: "mono",
      measure: "normal",
      textScale: "small",
    });
    expect(readEditorPrefs(storage).typeface).toBe("mono");
  });

  it("still applies the attributes when the write fails", () => {
    const target = root();
    expect(() =>
      saveEditorPrefs(refusing, target, {
        typeface: "serif",
        measure: "wide",
        textScale: "normal",
      }),
    ).not.toThrow();
    expect(target.attributes.get("data-editor-font")).toBe("serif");
    expect(target.attributes.get("data-editor-measure")).toBe("wide");
  });
});
