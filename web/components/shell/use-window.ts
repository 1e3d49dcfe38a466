"use client";

// The layout's subscriptions to a window: its own layout state, the folder roots, the notes
// and the tabs, each with its resting value until the window is made; and the window's state
// following the page's account.

import { useEffect, useSyncExternalStore } from "react";
import { followPageAccount } from "@/src/account";
import { kFirstWindowView, kNoNotes, kNoRoots, type OrvaneWindow } from "@/src/window";

const kNoTabs = { tabs: [] as string[], active: null, closed: [] as string[] };
const none = () => () => {};

function useSource<T>(
  subscribe: ((listener: () => void) => () => void) | undefined,
  read: (() => T) | undefined,
  resting: T,
): T {
  const get = read ?? (() => resting);
  return useSyncExternalStore(subscribe ?? none, get, get);
}

export function useWindowViews(win: OrvaneWindow | null) {
  return {
    at: useSource(win?.subscribe, win?.view, kFirstWindowView),
    roots: useSource(win?.roots.subscribe, win?.roots.view, kNoRoots),
    notes: useSource(win?.notes.session.subscribe, win?.notes.session.view, kNoNotes),
    tabs: useSource(win?.tabs.subscribe, win?.tabs.state, kNoTabs),
  };
}

/** The window's `AppState.cloud` and `sb` follow the page's account while the window lives. */
export function useFollowAccount(win: OrvaneWindow | null) {
  useEffect(() => (win ? followPageAccount(win.state) : undefined), [win]);
}
