// The editor's look on this device: typeface, line width and text size, stored as one record
// and shown as three attributes on the page's root element, which the editor's styles follow.
// A record from an older or foreign build keeps only the values this build knows.

import { readStored, writeStored, type KeyValueStorage } from "../base/storage";

export const kEditorPrefsKey = "orvane4.editor-prefs.v1";

export type EditorTypeface = "sans" | "serif" | "mono";
export type EditorMeasure = "normal" | "wide";
export type EditorTextScale = "normal" | "small";

export interface EditorPrefs {
  typeface: EditorTypeface;
  measure: EditorMeasure;
  textScale: EditorTextScale;
}

export const kDefaultEditorPrefs: EditorPrefs = {
  typeface: "sans",
  measure: "normal",
  textScale: "normal",
};

/** The root element's attributes, one per field. */
export const kEditorPrefAttributes = {
  typeface: "data-editor-font",
  measure: "data-editor-measure",
  textScale: "data-editor-scale",
} as const satisfies Record<keyof EditorPrefs, string>;

/** What the root element offers: only its attributes are touched. */
export interface AttributeTarget {
  setAttribute(name: string, value: string): void;
}

export function normalizeEditorPrefs(value: unknown): EditorPrefs {
  const record =
    value !== null && typeof value === "object" ? (value as Record<string, unknown>) : {};
  const typeface = record.typeface;
  return {
    typeface: typeface === "serif" || typeface === "mono" ? typeface : "sans",
    measure: record.measure === "wide" ? "wide" : "normal",
    textScale: record.textScale === "small" ? "small" : "normal",
  };
}

export function readEditorPrefs(storage: KeyValueStorage | null): EditorPrefs {
  const text = readStored(storage, kEditorPrefsKey);
  if (text === null) return { ...kDefaultEditorPrefs };
  try {
    return normalizeEditorPrefs(JSON.parse(text));
  } catch {
    return { ...kDefaultEditorPrefs };
  }
}

export function applyEditorPrefs(target: AttributeTarget, prefs: EditorPrefs): void {
  target.setAttribute(kEditorPrefAttributes.typeface, prefs.typeface);
  target.setAttribute(kEditorPrefAttributes.measure, prefs.measure);
  target.setAttribute(kEditorPrefAttributes.textScale, prefs.textScale);
}

/** Stores the whole record and applies it; a storage that refuses still gets the look applied. */
export function saveEditorPrefs(
  storage: KeyValueStorage | null,
  target: AttributeTarget,
  prefs: EditorPrefs,
): void {
  writeStored(storage, kEditorPrefsKey, JSON.stringify(prefs));
  applyEditorPrefs(target, prefs);
}
