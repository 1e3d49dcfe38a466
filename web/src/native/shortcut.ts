// The quick-note shortcut, kept by the native side (desktop only).

import type { InvokeNative } from "./invoke";
import type { Platform } from "./platform";

export const kShortcutsDesktopOnlyText = "Quick note shortcuts require the desktop app";

export interface QuickNoteShortcuts {
  /** The registered shortcut text, or null when none is set or off the desktop. */
  getQuickNoteShortcut(): Promise<string | null>;
  /** Registers a shortcut, or turns it off with null. */
  setQuickNoteShortcut(shortcut: string | null): Promise<void>;
  openQuickNote(): Promise<void>;
}

export function createQuickNoteShortcuts(
  invoke: InvokeNative,
  platform: () => Platform,
): QuickNoteShortcuts {
  const desktopOnly = () => {
    if (platform() !== "desktop") throw new Error(kShortcutsDesktopOnlyText);
  };
  return {
    async getQuickNoteShortcut() {
      if (platform() !== "desktop") return null;
      const shortcut = await invoke("get_quick_note_shortcut");
      return typeof shortcut === "string" ? shortcut : null;
    },
    async setQuickNoteShortcut(shortcut) {
      desktopOnly();
      await invoke("set_quick_note_shortcut", { shortcut });
    },
    async openQuickNote() {
      desktopOnly();
      await invoke("open_quick_note");
    },
  };
}
