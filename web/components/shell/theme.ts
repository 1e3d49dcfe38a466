// The page's theme: the stored choice ("dark", "light", none for the system's), the class `dark`
// on the root element, and the system's preference followed while in system mode.

import {
  isDark,
  kThemeKey,
  nextTheme,
  parseTheme,
  storedTheme,
  type Theme,
} from "@/src/layout/prefs";
import { readStored, writeStored, type KeyValueStorage } from "@/src/base/storage";

/** Announced to the settings page on every change. */
export const kThemeEvent = "orvane:theme";

const storage = (): KeyValueStorage | null => {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
};

const prefersDark = () => window.matchMedia?.("(prefers-color-scheme: dark)").matches ?? false;

export function currentTheme(): Theme {
  return parseTheme(readStored(storage(), kThemeKey));
}

export function applyTheme(theme: Theme = currentTheme()): void {
  document.documentElement.classList.toggle("dark", isDark(theme, prefersDark()));
  document.documentElement.dataset.theme = theme;
}

/** Stores the choice ("system" removes it), applies it at once and announces it. */
export function chooseTheme(theme: Theme): Theme {
  writeStored(storage(), kThemeKey, storedTheme(theme));
  applyTheme(theme);
  window.dispatchEvent(new CustomEvent(kThemeEvent, { detail: theme }));
  return theme;
}

export function cycleTheme(): Theme {
  return chooseTheme(nextTheme(currentTheme()));
}

/** Follows the system's preference while the theme is "system"; answers the stop. */
export function followSystemTheme(): () => void {
  const query = window.matchMedia?.("(prefers-color-scheme: dark)");
  if (!query) return () => {};
  const onChange = () => {
    if (currentTheme() === "system") applyTheme("system");
  };
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}
