// The window's one table of actions: every menu id the native menu forwards and every key the
// page handles itself is one row with its name, its menu id (or id prefix), its keys and the
// function that performs it. `runMenuCommand`, the page's key handling and the check against
// the native menu's forwarded list all read this table, so an id or a key cannot be handled in
// one place and forgotten in another.

import type { MenuId, MenuIdPrefix } from "../native";
import type { SwitchKey } from "../tabs/tabs";
import { keyOf } from "../layout/engine-quirks";

/** What the window can do; the layout fills it in. Ids of other areas go to `delegate`. */
export interface WindowActions {
  newNote(): void;
  reopenTab(): void;
  closeTab(): void;
  closeWindow(): void;
  openSearch(): void;
  navigate(href: string): void;
  history(direction: "back" | "forward"): void;
  duplicate(): void;
  deleteNote(): void;
  switchTab(key: SwitchKey): void;
  save(): void;
  chooseFolder(): void;
  toggleTheme(): void;
  toggleSidebar(): void;
  checkUpdates(): void;
  setDefaultMd(): void;
  helpWebsite(): void;
  helpSupport(): void;
  /** Ctrl+Enter: the open note's default AI action, or the hint that a note must be open. */
  processNote(): void;
  /** Hands an id owned by another area (the editor, the export paths) on; false when none took it. */
  delegate(id: string): boolean;
}

/** Where a key is the page's: everywhere, or only outside the desktop shell (inside, the menu's accelerator). */
export type KeyScope = "everywhere" | "browser" | "shell";

export interface KeyBinding {
  /** "Mod" is Ctrl (Cmd on macOS); `key` is KeyboardEvent.key, lower case for letters. */
  chord: string;
  scope: KeyScope;
  /** Taken in the capture phase, before any other handler of the page. */
  early?: boolean;
  /** Only outside text fields and editors. */
  outsideText?: boolean;
  /** Only while no text is selected in the page. */
  noSelection?: boolean;
}

export interface ActionRow {
  name: string;
  /** Ids of the native menu (its table in src/lib/commands.json): a misspelt one does not compile. */
  menuIds?: readonly MenuId[];
  menuPrefix?: MenuIdPrefix;
  keys?: readonly KeyBinding[];
  /** The key is answered by another handler of the page (the export surface); listed here so it is not bound twice. */
  keysOwnedBy?: "export surface";
  perform(actions: WindowActions, id: string): void;
}

export const kSettingsHref = "/app/settings/account";
export const kShortcutsHref = "/app/settings/about#shortcuts";

const delegate = (a: WindowActions, id: string) => void a.delegate(id);
const tabKeys: KeyBinding[] = [
  ...Array.from({ length: 9 }, (_, k) => ({ chord: `Mod+${k + 1}`, scope: "shell" as const })),
];

export const kActionTable: readonly ActionRow[] = [
  {
    name: "New note",
    menuIds: ["new-note", "new-tab"],
    keys: [{ chord: "Mod+Alt+n", scope: "browser" }],
    perform: (a) => a.newNote(),
  },
  { name: "Reopen closed tab", menuIds: ["reopen-tab"], perform: (a) => a.reopenTab() },
  { name: "Close tab", menuIds: ["close-tab"], perform: (a) => a.closeTab() },
  { name: "Close window", menuIds: ["close-window"], perform: (a) => a.closeWindow() },
  {
    name: "Search",
    menuIds: ["find", "quick-open"],
    keys: [
      { chord: "Mod+o", scope: "browser" },
      { chord: "Mod+Shift+f", scope: "browser" },
      { chord: "Mod+Alt+f", scope: "browser" },
    ],
    perform: (a) => a.openSearch(),
  },
  {
    name: "Settings",
    menuIds: ["settings"],
    keys: [{ chord: "Mod+,", scope: "everywhere", early: true }],
    perform: (a) => a.navigate(kSettingsHref),
  },
  {
    name: "Shortcuts",
    menuIds: ["shortcuts"],
    keys: [{ chord: "Mod+/", scope: "everywhere", early: true }],
    perform: (a) => a.navigate(kShortcutsHref),
  },
  {
    name: "Back",
    menuIds: ["back"],
    keys: [{ chord: "Mod+[", scope: "everywhere", early: true }],
    perform: (a) => a.history("back"),
  },
  {
    name: "Forward",
    menuIds: ["forward"],
    keys: [{ chord: "Mod+]", scope: "everywhere", early: true }],
    perform: (a) => a.history("forward"),
  },
  { name: "Duplicate", menuIds: ["duplicate"], perform: (a) => a.duplicate() },
  {
    name: "Delete note",
    keys: [
      { chord: "Mod+Backspace", scope: "everywhere", outsideText: true },
      { chord: "Delete", scope: "everywhere", outsideText: true },
    ],
    perform: (a) => a.deleteNote(),
  },
  {
    name: "Tab by position",
    keys: tabKeys,
    perform: (a, id) => a.switchTab({ position: Number(id.slice(-1)) }),
  },
  {
    name: "Next tab",
    keys: [
      { chord: "Mod+Tab", scope: "shell" },
      { chord: "Mod+Alt+ArrowRight", scope: "shell" },
    ],
    perform: (a) => a.switchTab("next"),
  },
  {
    name: "Previous tab",
    keys: [
      { chord: "Mod+Shift+Tab", scope: "shell" },
      { chord: "Mod+Alt+ArrowLeft", scope: "shell" },
    ],
    perform: (a) => a.switchTab("previous"),
  },
  {
    name: "Find in note",
    menuIds: ["find-note"],
    keys: [{ chord: "Mod+f", scope: "browser" }],
    perform: (a) => void a.delegate("find-note"),
  },
  { name: "Website", menuIds: ["help-website"], perform: (a) => a.helpWebsite() },
  { name: "Contact support", menuIds: ["help-support"], perform: (a) => a.helpSupport() },
  { name: "Formatting", menuPrefix: "fmt:", perform: delegate },
  { name: "Insert table", menuIds: ["insert-table"], perform: delegate },
  { name: "Open folder", menuIds: ["choose-folder"], perform: (a) => a.chooseFolder() },
  {
    name: "Save",
    menuIds: ["save"],
    keys: [{ chord: "Mod+s", scope: "everywhere" }],
    perform: (a) => a.save(),
  },
  {
    name: "Save as",
    menuPrefix: "save-as:",
    keys: [{ chord: "Mod+Shift+s", scope: "everywhere" }],
    keysOwnedBy: "export surface",
    perform: delegate,
  },
  {
    name: "Print",
    menuIds: ["print"],
    keys: [{ chord: "Mod+p", scope: "everywhere" }],
    keysOwnedBy: "export surface",
    perform: delegate,
  },
  {
    name: "Export dialog",
    keys: [{ chord: "Mod+Shift+e", scope: "everywhere" }],
    keysOwnedBy: "export surface",
    perform: delegate,
  },
  { name: "Export", menuIds: ["export-word", "export-pdf"], perform: delegate },
  { name: "Theme", menuIds: ["toggle-dark"], perform: (a) => a.toggleTheme() },
  {
    name: "Markdown source",
    menuIds: ["toggle-source"],
    keys: [{ chord: "Mod+Shift+m", scope: "browser" }],
    perform: (a) => void a.delegate("toggle-source"),
  },
  { name: "Outline", menuIds: ["toggle-outline"], perform: delegate },
  {
    name: "Sidebar",
    menuIds: ["toggle-sidebar"],
    keys: [{ chord: "Mod+\\", scope: "everywhere" }],
    perform: (a) => a.toggleSidebar(),
  },
  { name: "Check for updates", menuIds: ["check-updates"], perform: (a) => a.checkUpdates() },
  { name: "Default for .md files", menuIds: ["set-default-md"], perform: (a) => a.setDefaultMd() },
  // Kept from the page's other handlers (the browser's own and the editor's link key) while no text is selected.
  {
    name: "Keep Ctrl+K",
    keys: [{ chord: "Mod+k", scope: "everywhere", early: true, noSelection: true }],
    perform: () => {},
  },
  {
    name: "Process note",
    keys: [{ chord: "Mod+Enter", scope: "everywhere" }],
    perform: (a) => a.processNote(),
  },
];

/**
 * Ids the native menu forwards that the window deliberately leaves alone: the bare `save-as`
 * (the menu's submenu itself; its formats come as `save-as:<format>`).
 */
export const kIgnoredMenuIds: readonly MenuId[] = ["save-as"];

export function actionForMenuId(id: string): ActionRow | null {
  if ((kIgnoredMenuIds as readonly string[]).includes(id)) return null;
  return (
    kActionTable.find(
      (row) =>
        (row.menuIds as readonly string[] | undefined)?.includes(id) ||
        (row.menuPrefix !== undefined &&
          id.startsWith(row.menuPrefix) &&
          id.length > row.menuPrefix.length),
    ) ?? null
  );
}

/** Runs a menu id; unknown and ignored ids do nothing. Answers whether a row took it. */
export function runMenuId(actions: WindowActions, id: string): boolean {
  const row = actionForMenuId(id);
  if (!row) return false;
  row.perform(actions, id);
  return true;
}

export interface KeyEventLike {
  key: string;
  /** The physical key, read where the engine leaves `key` unidentified. */
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** The chord of a key event: "Mod+Shift+s"; Mod is Cmd on macOS, Ctrl elsewhere. */
export function chordOf(event: KeyEventLike, mac: boolean): string {
  const mod = mac ? event.metaKey : event.ctrlKey;
  const parts: string[] = [];
  if (mod) parts.push("Mod");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  const named = keyOf(event);
  let key = named.length === 1 ? named.toLowerCase() : named;
  // Shift+Tab and Shift+letters report their own key; digits keep their key on Ctrl.
  if (event.shiftKey && key === "?") key = "/";
  parts.push(key);
  return parts.join("+");
}

export interface KeyMatch {
  row: ActionRow;
  binding: KeyBinding;
  /** The id handed to `perform` (the chord for tab positions). */
  id: string;
}

/** The row a key belongs to where it applies, or null. Keys owned by another handler never match. */
export function actionForKey(
  chord: string,
  where: { nativeShell: boolean; early: boolean },
): KeyMatch | null {
  for (const row of kActionTable) {
    if (row.keysOwnedBy) continue;
    for (const binding of row.keys ?? []) {
      if (binding.chord !== chord || Boolean(binding.early) !== where.early) continue;
      if (binding.scope === "browser" && where.nativeShell) continue;
      if (binding.scope === "shell" && !where.nativeShell) continue;
      return { row, binding, id: row.menuIds?.[0] ?? chord };
    }
  }
  return null;
}
