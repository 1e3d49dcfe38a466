"use client";

// The page's account context (handed in, or the page's own) and its sign-in state, followed
// across sign-in and sign-out in this window and the others. "Retry" reads the state again.

import { useCallback, useEffect, useState } from "react";
import { getAuthState, onAuthChange, pageAccountContext } from "@/src/account";
import type { AccountContext, AuthState } from "@/src/account";

export type AuthView = { kind: "loading" } | { kind: "failed" } | AuthState;

/** The given context, or (when none is given) the page's own once it is known. */
export function useAccountContext(given?: AccountContext | null): AccountContext | null {
  const [own, setOwn] = useState<AccountContext | null>(null);
  useEffect(() => {
    if (given !== undefined) return;
    let live = true;
    void pageAccountContext().then((value) => {
      if (live) setOwn(value);
    });
    return () => {
      live = false;
    };
  }, [given]);
  return given !== undefined ? given : own;
}

export function useAuthView(context: AccountContext | null): {
  view: AuthView;
  retry: () => void;
} {
  const [view, setView] = useState<AuthView>({ kind: "loading" });
  const [round, setRound] = useState(0);
  useEffect(() => {
    if (!context) return;
    let live = true;
    setView({ kind: "loading" });
    void getAuthState(context).then((result) => {
      if (live) setView(result.ok ? result.value : { kind: "failed" });
    });
    const unsubscribe = onAuthChange(context, (state) => {
      if (live) setView(state);
    });
    return () => {
      live = false;
      unsubscribe();
    };
  }, [context, round]);
  const retry = useCallback(() => setRound((n) => n + 1), []);
  return { view, retry };
}

/** The signed-in user's id, so a block reloads its data for another account. */
export const userIdOf = (view: AuthView) => (view.kind === "signed-in" ? view.user.id : null);
