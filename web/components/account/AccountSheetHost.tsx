"use client";

// Holds the window's account sheet: who is signed in (for the badge's initial) and whether the
// sheet is open; a signed-in user found here takes the first visit's record to the account.
// The badge and the account row open the sheet through `useAccountSheet()`.

import { createContext, useCallback, useContext, useEffect, useMemo, useState } from "react";
import type { ReactNode } from "react";
import {
  getAuthState,
  onAuthChange,
  pageOpenExternal,
  pagePrivacySignals,
  recordFirstTouchAtSignIn,
  type AuthState,
} from "@/src/account";
import { usePageAccount } from "@/components/auth/use-page-account";
import { AccountSheet } from "./AccountSheet";

export interface AccountSheetControl {
  /** The signed-in address, null when nobody is signed in. */
  email: string | null;
  open(): void;
}

const SheetContext = createContext<AccountSheetControl>({ email: null, open: () => undefined });

export const useAccountSheet = () => useContext(SheetContext);

const emailOf = (state: AuthState) => (state.kind === "signed-in" ? state.user.email : null);

export function AccountSheetHost({ children }: { children: ReactNode }) {
  const context = usePageAccount();
  const [email, setEmail] = useState<string | null>(null);
  const [shown, setShown] = useState(false);

  useEffect(() => {
    if (!context) return;
    let live = true;
    // The shell found a signed-in user: the first visit's record goes to the account.
    const follow = (state: AuthState) => {
      if (!live) return;
      setEmail(emailOf(state));
      if (state.kind === "signed-in") void recordFirstTouchAtSignIn(context, pagePrivacySignals());
    };
    void getAuthState(context).then((result) => {
      if (result.ok) follow(result.value);
    });
    const unsubscribe = onAuthChange(context, follow);
    return () => {
      live = false;
      unsubscribe();
    };
  }, [context]);

  const open = useCallback(() => setShown(true), []);
  const control = useMemo(() => ({ email, open }), [email, open]);
  return (
    <SheetContext.Provider value={control}>
      {children}
      {shown && context && (
        <AccountSheet
          context={context}
          openExternal={pageOpenExternal}
          onClose={() => setShown(false)}
        />
      )}
    </SheetContext.Provider>
  );
}
