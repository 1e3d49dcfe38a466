// The window's note tabs over its note session. The tab list follows the session's open note:
// whatever opens a note (a tab, the list, a hand-off, the capture road) makes it the active tab,
// in a new tab when that was asked for. Opening another note first runs the leave check (the open
// note is saved; when that fails the user is asked whether to leave anyway, and a refusal keeps
// everything as it was); only the latest open request may finish.

import { fileKind } from "../base/file-kinds";
import { parseFolderDocId } from "../base/doc-id";
import {
  closeTab,
  kEmptyTabs,
  moveTab,
  openTab,
  renameTabId,
  switchTarget,
  tabToClose,
  takeReopen,
  forgetTab,
  type SwitchKey,
  type TabsState,
} from "./tabs";
import { createListeners } from "../base/store";

export interface TabSessionPort {
  open(id: string): Promise<boolean>;
  openId(): string | null;
  subscribe(listener: () => void): () => void;
}

export interface TabControllerDeps {
  session: TabSessionPort;
  /** Saves the open note with the leave intent; on a failure asks whether to leave anyway. */
  confirmLeave(): Promise<boolean>;
  /** Closes this window (desktop shell); the window's close guard has nothing left to save. */
  closeWindow(): void;
  desktop: boolean;
  /** Whether a closed tab's note is still known. */
  isKnown(id: string): boolean;
  /** Tab list changes, for the stored copy (only window `main` writes it). */
  persist?(state: TabsState): void;
}

export interface TabController {
  state(): TabsState;
  subscribe(listener: () => void): () => void;
  open(id: string, options?: { newTab?: boolean }): Promise<boolean>;
  /** Closes a tab; the active one saves first. `deleting`: the window stays open even with no tab left. */
  close(id: string, options?: { deleting?: boolean }): Promise<boolean>;
  /** The menu's close-tab: the active tab (or the last), or with none the note is saved and the window closed. */
  closeCurrent(): Promise<boolean>;
  reopen(): Promise<boolean>;
  switchTo(key: SwitchKey): Promise<boolean>;
  move(id: string, target: string, side: "before" | "after"): void;
  /** A note's id changed (renamed, its root remapped). */
  rename(from: string, to: string): void;
  remapRoot(fromRootId: string, toRootId: string): void;
  /** A note is gone: its tab and closed entry go too. */
  forget(id: string): void;
  /** The note, when something else opens it (the list's refresh, the capture road), goes in a new tab. */
  expectNewTab(id: string): void;
  /** Sets the list at start (restored); the active note is opened by the caller. */
  restore(tabs: readonly string[], active: string | null): void;
  dispose(): void;
}

export function createTabController(deps: TabControllerDeps): TabController {
  let state: TabsState = kEmptyTabs;
  let turns = 0;
  const newTabFor = new Set<string>();
  const listeners = createListeners();
  const set = (next: TabsState) => {
    if (next === state) return;
    state = next;
    deps.persist?.(state);
    listeners.notify();
  };

  const isExternal = (id: string) => {
    const path = parseFolderDocId(id)?.path;
    return path !== undefined && fileKind(path) === "external";
  };

  // Whatever opened the session's note, the tabs follow it.
  const follow = () => {
    const id = deps.session.openId();
    if (id === null || id === state.active || isExternal(id)) return;
    const newTab = newTabFor.delete(id);
    set(openTab(state, id, newTab));
  };
  const stopFollowing = deps.session.subscribe(follow);

  /** `left`: the leave check already ran (closing the active tab). */
  const openNote = async (
    id: string,
    options: { newTab?: boolean },
    left: boolean,
  ): Promise<boolean> => {
    const turn = ++turns;
    const openNow = deps.session.openId();
    // An outside file leaves nothing: it opens in its own program and the note stays open.
    if (
      !left &&
      openNow !== null &&
      openNow !== id &&
      !isExternal(id) &&
      !(await deps.confirmLeave())
    )
      return false;
    if (turn !== turns) return false;
    if (options.newTab && !isExternal(id)) newTabFor.add(id);
    const opened = await deps.session.open(id);
    if (turn !== turns) return false;
    if (!opened) {
      newTabFor.delete(id);
      return false;
    }
    // An outside file opened in its own program; a tab is only for what the window shows.
    if (isExternal(id)) return true;
    if (deps.session.openId() === id) {
      newTabFor.delete(id);
      set(openTab(state, id, options.newTab ?? false));
    }
    return true;
  };

  const controller: TabController = {
    state: () => state,
    subscribe(listener) {
      return listeners.add(listener);
    },

    open: (id, options = {}) => openNote(id, options, false),

    async close(id, options = {}) {
      if (!state.tabs.includes(id)) return false;
      if (state.active !== id) {
        set(closeTab(state, id).state);
        return true;
      }
      if (!options.deleting && !(await deps.confirmLeave())) return false;
      const closing = closeTab(state, id);
      set(closing.state);
      if (closing.next !== null) await openNote(closing.next, {}, true);
      else if (deps.desktop && !options.deleting) deps.closeWindow();
      return true;
    },

    async closeCurrent() {
      const id = tabToClose(state);
      if (id !== null) return controller.close(id);
      if (!(await deps.confirmLeave())) return false;
      if (deps.desktop) deps.closeWindow();
      return true;
    },

    async reopen() {
      const taken = takeReopen(state, deps.isKnown);
      set(taken.state);
      if (taken.id === null) return false;
      return controller.open(taken.id, { newTab: true });
    },

    async switchTo(key) {
      const target = switchTarget(state, key);
      if (target === null || target === state.active) return false;
      return controller.open(target);
    },

    move: (id, target, side) => set(moveTab(state, id, target, side)),
    rename: (from, to) => set(renameTabId(state, from, to)),
    remapRoot(fromRootId, toRootId) {
      const prefix = `fr:${fromRootId.toLowerCase()}/`;
      let next = state;
      for (const id of [...state.tabs, ...state.closed]) {
        if (id.startsWith(prefix))
          next = renameTabId(next, id, `fr:${toRootId.toLowerCase()}/${id.slice(prefix.length)}`);
      }
      set(next);
    },
    forget: (id) => set(forgetTab(state, id)),
    expectNewTab: (id) => void newTabFor.add(id),
    restore(tabs, active) {
      const unique = tabs.filter((id, k) => tabs.indexOf(id) === k);
      set({
        tabs: unique,
        active: active !== null && unique.includes(active) ? active : null,
        closed: state.closed,
      });
    },
    dispose() {
      stopFollowing();
      listeners.clear();
    },
  };
  return controller;
}
