"use client";

// The layout's hold on its window: the window made once the page is there, told the route as it
// changes, and the layout's subscriptions to it (its own layout state, the folder roots, the notes
// and the tabs), each with its resting value until the window is made.

import { useEffect, useState, useSyncExternalStore } from "react";
import { useRouter } from "next/navigation";
import { globalPageScope, isPhoneUserAgent } from "@/src/native";
import {
  browserPage,
  createWindow,
  kFirstWindowView,
  kNoNotes,
  kNoRoots,
  kNoSyncStatus,
  samePageFragment,
  startRedirect,
  type CloudState,
  type NoteSyncBarsView,
  type OrvaneWindow,
} from "@/src/window";
import { followPageAccount } from "@/src/account";
import { applyTheme, cycleTheme, followSystemTheme } from "./theme";

const kTheme = {
  apply: () => applyTheme(),
  cycle: () => void cycleTheme(),
  followSystem: followSystemTheme,
};

const kNoTabs = { tabs: [] as string[], active: null, closed: [] as string[] };
const none = () => () => {};

/** The shell's window, made once and disposed with the shell; null before the first effect. */
export function useShellWindow(hidden: boolean, pathname: string): OrvaneWindow | null {
  const router = useRouter();
  const [win, setWin] = useState<OrvaneWindow | null>(null);
  useEffect(() => {
    const made = createWindow({
      page: browserPage(kTheme),
      hidden,
      path: pathname,
      navigate: (href) => {
        const fragment = samePageFragment(window.location.href, href);
        if (fragment === null) router.push(href);
        // The page hears of a move within itself only from the browser's own navigation.
        else if (fragment === window.location.hash)
          window.dispatchEvent(new HashChangeEvent("hashchange"));
        else window.location.hash = fragment;
      },
    });
    // The window reads the page (its bridge, storage, media), so it is made once the page is
    // there, after the first render; the layout then shows it.
    setWin(made);
    void made.start();
    return () => made.dispose();
    // The window is made once; the router is stable.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => win?.setPath(pathname), [win, pathname]);
  // A phone has no standalone page: `/` replaces itself with `/app`.
  useEffect(() => {
    const to = startRedirect(window.location.pathname, isPhoneUserAgent(globalPageScope()));
    if (to) router.replace(to);
  }, [router]);
  return win;
}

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
    sync: useSource(win?.sync.subscribe, win?.sync.view, kNoSyncStatus),
  };
}

const kNoBars: NoteSyncBarsView = { bars: [], busy: null };

/** The bars under the open account note. */
export function useNoteSyncBars(win: OrvaneWindow | null): NoteSyncBarsView {
  return useSource(win?.syncBars.subscribe, win?.syncBars.view, kNoBars);
}

/** The window's `AppState.cloud`, "off" until the window is made. */
export function useCloudState(win: OrvaneWindow | null): CloudState {
  return useSyncExternalStore(
    (listener) => win?.state.subscribe(["cloud"], listener) ?? (() => {}),
    () => win?.state.get().cloud ?? "off",
    () => "off",
  );
}

/** The window's `AppState.cloud` and `sb` follow the page's account while the window lives. */
export function useFollowAccount(win: OrvaneWindow | null) {
  useEffect(() => (win ? followPageAccount(win.state) : undefined), [win]);
}
