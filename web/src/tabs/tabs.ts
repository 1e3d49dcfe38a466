// The editor shell's note tabs as a pure state: the open tabs in order, the active one and the
// closed-tab list (newest last, no repeats, the last 25). Every change is a function from one
// state to the next, so the invariants (no tab twice, the active tab in the list or none) are
// checked over random runs of operations without a window.

export interface TabsState {
  tabs: readonly string[];
  active: string | null;
  /** Closed tabs, newest last; in memory only. */
  closed: readonly string[];
}

export const kClosedTabsMax = 25;
export const kEmptyTabs: TabsState = { tabs: [], active: null, closed: [] };

/**
 * A note becomes the active tab: an open tab is activated; with `newTab` (or no tab open) it is
 * appended; otherwise it takes the active tab's place (appended when the active note is not a tab).
 */
export function openTab(state: TabsState, id: string, newTab = false): TabsState {
  if (state.tabs.includes(id)) return state.active === id ? state : { ...state, active: id };
  const at = state.active === null ? -1 : state.tabs.indexOf(state.active);
  if (newTab || state.tabs.length === 0 || at < 0)
    return { ...state, tabs: [...state.tabs, id], active: id };
  const tabs = state.tabs.slice();
  tabs[at] = id;
  return { ...state, tabs, active: id };
}

function rememberClosed(closed: readonly string[], id: string): string[] {
  const next = closed.filter((other) => other !== id);
  next.push(id);
  return next.length > kClosedTabsMax ? next.slice(next.length - kClosedTabsMax) : next;
}

export interface Closing {
  state: TabsState;
  /** The tab to open now: the one at the closed tab's place, else the one before it; null for none. */
  next: string | null;
  /** The closed tab was the active one. */
  wasActive: boolean;
}

export function closeTab(state: TabsState, id: string): Closing {
  const at = state.tabs.indexOf(id);
  if (at < 0) return { state, next: null, wasActive: false };
  const tabs = state.tabs.filter((other) => other !== id);
  const closed = rememberClosed(state.closed, id);
  if (state.active !== id)
    return { state: { ...state, tabs, closed }, next: null, wasActive: false };
  const next = tabs[at] ?? tabs[at - 1] ?? null;
  return { state: { tabs, active: next, closed }, next, wasActive: true };
}

/** The tab `close-tab` closes: the active one, or the last when the active note is not a tab. */
export function tabToClose(state: TabsState): string | null {
  if (state.active !== null && state.tabs.includes(state.active)) return state.active;
  return state.tabs[state.tabs.length - 1] ?? null;
}

/**
 * Takes ids from the end of the closed list until one is not open and still a known note; the
 * ids passed over are gone from the list. The found id is to be opened in a new tab.
 */
export function takeReopen(
  state: TabsState,
  known: (id: string) => boolean,
): { state: TabsState; id: string | null } {
  const closed = state.closed.slice();
  while (closed.length > 0) {
    const id = closed.pop()!;
    if (!state.tabs.includes(id) && known(id)) return { state: { ...state, closed }, id };
  }
  return { state: { ...state, closed }, id: null };
}

export type SwitchKey = { position: number } | "next" | "previous";

/** Ctrl+1 … Ctrl+8 a position, Ctrl+9 the last, next and previous wrapping; null with fewer than two tabs. */
export function switchTarget(state: TabsState, key: SwitchKey): string | null {
  const { tabs } = state;
  if (tabs.length < 2) return null;
  if (typeof key === "object") {
    if (key.position === 9) return tabs[tabs.length - 1]!;
    return tabs[key.position - 1] ?? null;
  }
  const at = state.active === null ? -1 : tabs.indexOf(state.active);
  if (at < 0) return key === "next" ? tabs[0]! : tabs[tabs.length - 1]!;
  const step = key === "next" ? 1 : -1;
  return tabs[(at + step + tabs.length) % tabs.length]!;
}

/** Moves a tab before (or after) another one. */
export function moveTab(
  state: TabsState,
  id: string,
  target: string,
  side: "before" | "after",
): TabsState {
  if (id === target || !state.tabs.includes(id) || !state.tabs.includes(target)) return state;
  const tabs = state.tabs.filter((other) => other !== id);
  const at = tabs.indexOf(target) + (side === "after" ? 1 : 0);
  tabs.splice(at, 0, id);
  return { ...state, tabs };
}

/** A note's id changed (a rename, a folder's new root id): the tab, the active id and the closed list follow. */
export function renameTabId(state: TabsState, from: string, to: string): TabsState {
  if (from === to) return state;
  const swap = (id: string) => (id === from ? to : id);
  const dedupe = (ids: readonly string[]) =>
    ids.map(swap).filter((id, k, all) => all.indexOf(id) === k);
  const touched = state.tabs.includes(from) || state.active === from || state.closed.includes(from);
  if (!touched) return state;
  return {
    tabs: dedupe(state.tabs),
    active: state.active === null ? null : swap(state.active),
    closed: dedupe(state.closed),
  };
}

/** Drops a note that no longer exists (deleted): its tab and its closed entry. */
export function forgetTab(state: TabsState, id: string): TabsState {
  const { state: closed } = closeTab(state, id);
  return { ...closed, closed: closed.closed.filter((other) => other !== id) };
}

/** The tab bar shows with more than one tab while the open note is in a folder root whose sync is off. */
export function showsTabBar(state: TabsState, openInLocalFolder: boolean): boolean {
  return openInLocalFolder && state.tabs.length > 1;
}

export const kDragStartPx = 6;
export const kTearOffBelowBarPx = 56;
export const kTearOffNoBarPx = 46;
export const kTearOffEdgePx = 10;

export interface TearOffGeometry {
  x: number;
  y: number;
  /** The bottom of the tab bar; null when no tab bar is found. */
  barBottom: number | null;
  width: number;
  height: number;
}

export function draggedFarEnough(dx: number, dy: number): boolean {
  return Math.abs(dx) >= kDragStartPx || Math.abs(dy) >= kDragStartPx;
}

/** Released here, the tab goes to a new window: far below the tab bar, or at a window edge. */
export function isTearOff(g: TearOffGeometry): boolean {
  const below =
    g.barBottom === null ? g.y > kTearOffNoBarPx : g.y > g.barBottom + kTearOffBelowBarPx;
  const atEdge =
    g.x <= kTearOffEdgePx ||
    g.y <= kTearOffEdgePx ||
    g.x >= g.width - kTearOffEdgePx ||
    g.y >= g.height - kTearOffEdgePx;
  return below || atEdge;
}
