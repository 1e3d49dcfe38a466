// The keyboard shortcuts the About section lists, one row per action.

export interface ShortcutRow {
  action: string;
  mac: string;
  other: string;
}

export const SettingsShortcuts: readonly ShortcutRow[] = [
  { action: "Run", mac: "⌘↩", other: "Ctrl+Enter" },
  { action: "Search · Quick switch", mac: "⌘O (Safari: ⌘⇧O)", other: "Ctrl+O" },
  { action: "Search all notes", mac: "⌘⇧F", other: "Ctrl+Shift+F" },
  { action: "Find in note", mac: "⌘F", other: "Ctrl+F" },
  { action: "New note", mac: "⌘N (web: ⌘⌥N)", other: "Ctrl+N (web: Ctrl+Alt+N)" },
  { action: "Open folder · desktop", mac: "⌘⇧O", other: "Ctrl+Shift+O" },
  { action: "Quick capture · desktop", mac: "⌘⌥N", other: "Ctrl+Alt+N" },
  { action: "Toggle sidebar", mac: "⌘ + Backslash", other: "Ctrl + Backslash" },
  { action: "Back · Forward", mac: "⌘[ · ⌘]", other: "Ctrl+[ · Ctrl+]" },
  { action: "Settings", mac: "⌘,", other: "Ctrl+," },
  { action: "Print", mac: "⌘P", other: "Ctrl+P" },
  { action: "Shortcuts", mac: "⌘/", other: "Ctrl+/" },
  { action: "Undo", mac: "⌘Z", other: "Ctrl+Z" },
  { action: "Link · selected text", mac: "⌘K", other: "Ctrl+K" },
  { action: "Bold · Italic · Code", mac: "⌘B · ⌘I · ⌘E", other: "Ctrl+B · Ctrl+I · Ctrl+E" },
  { action: "Heading 1–3", mac: "⌘⌥1–3", other: "Ctrl+Shift+1–3" },
  {
    action: "Bulleted · Numbered · To-do list",
    mac: "⌘⇧8 · ⌘⇧7 · ⌘⌥4",
    other: "Ctrl+Shift+8 · 7 · 4",
  },
  { action: "Markdown source", mac: "⌘⇧M", other: "Ctrl+Shift+M" },
  { action: "Delete note", mac: "⌘⌫", other: "Delete" },
  {
    action: "New · Close · Reopen tab · desktop",
    mac: "⌘T · ⌘W · ⌘⇧T",
    other: "Ctrl+T · Ctrl+W · Ctrl+Shift+T",
  },
  { action: "Jump to tab · desktop", mac: "⌃1–9", other: "Ctrl+1–9" },
  { action: "Duplicate · desktop", mac: "⌘D", other: "Ctrl+D" },
];
