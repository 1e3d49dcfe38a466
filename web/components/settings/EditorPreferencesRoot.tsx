"use client";

// Puts this device's editor look on the root element at every page's start, and again when
// another window changes it, so every window's editor follows the one stored record.

import { useEffect } from "react";
import { applyEditorPrefs, kEditorPrefsKey, readEditorPrefs } from "@/src/settings";
import { pageStorage } from "./page-storage";

export function EditorPreferencesRoot() {
  useEffect(() => {
    const apply = () => applyEditorPrefs(document.documentElement, readEditorPrefs(pageStorage()));
    apply();
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === kEditorPrefsKey) apply();
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);
  return null;
}
