// The settings pages' own texts.

export const kSettingsTexts = {
  loading: "Loading…",
  unknownSection: (name: string) => `No settings section named “${name}”.`,
  aiHeading: "AI",
  defaultActionLabel: "Default action",
  autoRunLabel: "Run automatically",
  aiSaveFailed: "Couldn't save AI preferences.",
  aiLoadFailed: "Could not load AI preferences.",
  aiConflict: (accountName: string) =>
    `This device was set to Keep original. Your account uses ${accountName}.`,
  aiUse: (name: string) => `Use ${name}`,
  appearanceHeading: "Appearance",
  themeLabel: "Theme",
  typefaceLabel: "Typeface",
  textSizeLabel: "Text size",
  lineWidthLabel: "Line width",
  aboutHeading: "About",
  versionLabel: "Version",
  shortcutsHeading: "Shortcuts",
  shortcutsColumns: ["Action", "macOS", "Windows · Linux"] as const,
  quickNoteLabel: "Quick note shortcut",
  saveShortcut: "Save shortcut",
  turnOffShortcut: "Turn off",
  shortcutLoadFailed: "Could not load shortcut",
  shortcutRefused: "Shortcut unavailable · Choose another",
  shortcutOffFailed: "Could not turn off shortcut",
} as const;

export const kTypefaceChoices = [
  { value: "sans", label: "Sans" },
  { value: "serif", label: "Serif" },
  { value: "mono", label: "Mono" },
] as const;

export const kTextSizeChoices = [
  { value: "normal", label: "Normal" },
  { value: "small", label: "Small" },
] as const;

export const kLineWidthChoices = [
  { value: "normal", label: "Comfortable" },
  { value: "wide", label: "Wide" },
] as const;

export const kLegalLinks = [
  { label: "Privacy", href: "/privacy" },
  { label: "Terms", href: "/terms" },
  { label: "Support", href: "/support" },
] as const;

/** The anchor of the shortcuts block; the address fragment `#shortcuts` opens it. */
export const kShortcutsAnchor = "shortcuts";

/** What "Save shortcut" sends for the field's text: an empty field turns the shortcut off. */
export function shortcutToSend(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}
