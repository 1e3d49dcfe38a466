// The layout's stored settings in the window's storage. Storage that cannot be read or written
// (private modes, a full quota) is ignored here: the defaults apply and nothing is reported.

export const kSidebarKey = "orvane4:sidebar";
export const kSidebarWidthKey = "orvane4:renewal-sidebar-width";
export const kThemeKey = "orvane4:theme";
export const kSidebarWidthMin = 200;
export const kSidebarWidthMax = 360;
export const kSidebarWidthDefault = 248;
export const kSidebarWidthStep = 8;
/** The sidebar's open state is not written while the page starts, when it is only being laid out. */
export const kSidebarQuietMs = 300;

/** The stored width when it is decimal text within 200..360, else the default. */
export function parseSidebarWidth(text: string | null): number {
  if (text === null || !/^\d+$/.test(text.trim())) return kSidebarWidthDefault;
  const width = Number(text.trim());
  return width >= kSidebarWidthMin && width <= kSidebarWidthMax ? width : kSidebarWidthDefault;
}

export const clampSidebarWidth = (width: number) =>
  Math.round(Math.min(kSidebarWidthMax, Math.max(kSidebarWidthMin, width)));

export type Theme = "light" | "dark" | "system";
export const kThemeLabels: Readonly<Record<Theme, string>> = {
  light: "Light",
  dark: "Dark",
  system: "System",
};

export function parseTheme(text: string | null): Theme {
  return text === "dark" || text === "light" ? text : "system";
}

/** light → dark → system → light. */
export function nextTheme(theme: Theme): Theme {
  return theme === "light" ? "dark" : theme === "dark" ? "system" : "light";
}

/** Choosing "system" removes the key. */
export function storedTheme(theme: Theme): string | null {
  return theme === "system" ? null : theme;
}

export function isDark(theme: Theme, systemPrefersDark: boolean): boolean {
  return theme === "dark" || (theme === "system" && systemPrefersDark);
}
