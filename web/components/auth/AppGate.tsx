"use client";

// The gate of the in-app pages in a browser: the page is shown once the visitor is signed in
// (or the build has no cloud), and a signed-out visitor is sent to sign in. The desktop shell
// never waits here. The view underneath stays mounted across routes; only its display waits.

import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import {
  gateSignInPath,
  gatesPath,
  gateView,
  getAuthState,
  kGateCheckingText,
  kGateFailedText,
  kGateLeavingText,
  kGateRetryLabel,
  onAuthChange,
  type GateView,
} from "@/src/account";
import { isNativeShell } from "@/src/native";
import { AuthCard } from "./AuthCard";
import { usePageAccount } from "./use-page-account";

export function AppGate({ path, children }: { path: string; children: ReactNode }) {
  const context = usePageAccount();
  const [view, setView] = useState<GateView>("checking");
  const [native, setNative] = useState<boolean | null>(null);
  const wasSignedIn = useRef(false);
  useEffect(() => setNative(isNativeShell()), []);
  const gated = native === null ? gatesPath(path, false) : gatesPath(path, native);

  const check = useCallback(async () => {
    if (!context) return;
    const result = await getAuthState(context);
    if (result.ok && result.value.kind === "signed-in") wasSignedIn.current = true;
    const next = gateView(result, {
      online: navigator.onLine,
      wasSignedIn: wasSignedIn.current,
    });
    setView(next);
    if (next === "leaving")
      window.location.replace(gateSignInPath(window.location.pathname, window.location.search));
  }, [context]);

  useEffect(() => {
    if (!context || native !== false) return;
    void check();
    const again = () => {
      if (document.visibilityState === "visible") void check();
    };
    window.addEventListener("online", again);
    document.addEventListener("visibilitychange", again);
    const unsubscribe = onAuthChange(context, () => void check());
    return () => {
      window.removeEventListener("online", again);
      document.removeEventListener("visibilitychange", again);
      unsubscribe();
    };
  }, [check, context, native]);

  const waiting = gated && native !== true && view !== "open";
  return (
    <>
      {waiting && (
        <div className="app-gate">
          {view === "failed" ? (
            <AuthCard heading={kGateFailedText}>
              <button type="button" onClick={() => void check()}>
                {kGateRetryLabel}
              </button>
            </AuthCard>
          ) : (
            <AuthCard heading={view === "leaving" ? kGateLeavingText : kGateCheckingText} />
          )}
        </div>
      )}
      <div className={waiting ? "app-gated app-gated-waiting" : "app-gated"}>{children}</div>
    </>
  );
}
