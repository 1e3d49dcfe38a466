"use client";

// The in-window account sheet: the sign-in state, password sign-in, sign-out, and the website
// for creating an account or resetting a password. Its effects (the account, the browser, the
// notification controller's disconnect) come in as props.

import { useCallback, useEffect, useId, useRef, useState, type FormEvent } from "react";
import { getAuthState, type AuthState } from "@/src/account/auth-state";
import type { AccountContext } from "@/src/account/context";
import { onAuthChange, signIn, signOut } from "@/src/account/operations";
import { kAccountUnmappedLog, signInErrorText } from "@/src/account/sign-in-wording";
import {
  errandFailedText,
  errandOpenedText,
  kBackToNotesLabel,
  kCheckingSessionText,
  kCreateOnWebLabel,
  kEmailLabel,
  kForgotPasswordLabel,
  kNoAccountText,
  kOpenNotesLabel,
  kPasswordLabel,
  kPasswordPlaceholder,
  kSheetCheckFailedText,
  kSheetCloudOffDetail,
  kSheetCloudOffText,
  kSheetHeading,
  kSignedInAsText,
  kSignInButton,
  kSignInHeading,
  kSignInLead,
  kSigningInLabel,
  kSigningOutLabel,
  kSignOutFailedText,
  kSignOutLabel,
  kUnknownEmailText,
  websiteErrandUrl,
  type WebsiteErrand,
} from "@/src/account/sheet";
import { PasswordField } from "./PasswordField";
import "./account-sheet.css";

export interface AccountSheetProps {
  context: AccountContext;
  /** Opens an address in the system browser; false when it could not. */
  openExternal(url: string): Promise<boolean>;
  /** Runs before the session ends (the AI-run notifications are disconnected there). */
  beforeSignOut?: () => Promise<void> | void;
  onClose(): void;
}

type View = { kind: "loading" } | { kind: "failed" } | AuthState;

export function AccountSheet({ context, openExternal, beforeSignOut, onClose }: AccountSheetProps) {
  const [view, setView] = useState<View>({ kind: "loading" });
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState<"signing-in" | "signing-out" | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const titleId = useId();
  const emailField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let live = true;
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
  }, [context]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || busy) return;
      event.preventDefault();
      onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [busy, onClose]);

  const signedOutView = view.kind === "signed-out" || view.kind === "failed";
  useEffect(() => {
    if (signedOutView) emailField.current?.focus();
  }, [signedOutView]);

  const submit = useCallback(
    async (event: FormEvent) => {
      event.preventDefault();
      if (busy) return;
      setBusy("signing-in");
      setMessage(null);
      const result = await signIn(context, email, password);
      setBusy(null);
      if (result.ok) {
        setPassword("");
        setView(result.value);
      } else {
        setMessage(signInErrorText(result.message, kAccountUnmappedLog, context.log));
      }
    },
    [busy, context, email, password],
  );

  const leave = useCallback(async () => {
    if (busy) return;
    setBusy("signing-out");
    setMessage(null);
    try {
      await beforeSignOut?.();
    } catch (error) {
      context.log("[account] could not disconnect before sign-out:", error);
    }
    const result = await signOut(context);
    setBusy(null);
    if (result.ok) setView(result.value);
    else setMessage(kSignOutFailedText);
  }, [beforeSignOut, busy, context]);

  const errand = useCallback(
    async (which: WebsiteErrand) => {
      const opened = await openExternal(websiteErrandUrl(which, context.websiteOrigin));
      setMessage(opened ? errandOpenedText(which) : errandFailedText(which, context.websiteOrigin));
    },
    [context.websiteOrigin, openExternal],
  );

  let body: React.ReactNode;
  let heading = kSheetHeading;
  if (view.kind === "loading") {
    body = <p className="account-sheet-status">{kCheckingSessionText}</p>;
  } else if (view.kind === "cloud-off") {
    body = (
      <>
        <p>{kSheetCloudOffText}</p>
        <p className="account-sheet-muted">{kSheetCloudOffDetail}</p>
        <footer className="dialog-buttons">
          <button type="button" onClick={onClose}>
            {kBackToNotesLabel}
          </button>
        </footer>
      </>
    );
  } else if (view.kind === "signed-in") {
    body = (
      <>
        <p className="account-sheet-muted">{kSignedInAsText}</p>
        <p className="account-sheet-email">{view.user.email || kUnknownEmailText}</p>
        <footer className="dialog-buttons">
          <button type="button" disabled={busy !== null} onClick={() => void leave()}>
            {busy === "signing-out" ? kSigningOutLabel : kSignOutLabel}
          </button>
          <button type="button" disabled={busy !== null} onClick={onClose}>
            {kOpenNotesLabel}
          </button>
        </footer>
      </>
    );
  } else {
    heading = kSignInHeading;
    body = (
      <form onSubmit={(event) => void submit(event)}>
        {view.kind === "failed" && <p role="alert">{kSheetCheckFailedText}</p>}
        <p className="account-sheet-muted">{kSignInLead}</p>
        <label>
          {kEmailLabel}
          <input
            ref={emailField}
            type="email"
            autoComplete="email"
            required
            value={email}
            disabled={busy !== null}
            onChange={(event) => setEmail(event.target.value)}
          />
        </label>
        <label>
          {kPasswordLabel}
          <PasswordField
            className="account-sheet-password"
            value={password}
            onChange={setPassword}
            disabled={busy !== null}
            placeholder={kPasswordPlaceholder}
            autoComplete="current-password"
          />
        </label>
        <footer className="dialog-buttons">
          <button type="submit" disabled={busy !== null}>
            {busy === "signing-in" ? kSigningInLabel : kSignInButton}
          </button>
        </footer>
        <p className="account-sheet-links">
          <button type="button" className="account-sheet-link" onClick={() => void errand("reset")}>
            {kForgotPasswordLabel}
          </button>
        </p>
        <p className="account-sheet-links">
          {kNoAccountText}{" "}
          <button
            type="button"
            className="account-sheet-link"
            onClick={() => void errand("create")}
          >
            {kCreateOnWebLabel}
          </button>
        </p>
      </form>
    );
  }

  return (
    <div className="dialog-backdrop">
      <div role="dialog" aria-modal="true" aria-labelledby={titleId} className="account-sheet">
        <header>
          <h2 id={titleId}>{heading}</h2>
          <button type="button" aria-label="Close" disabled={busy !== null} onClick={onClose}>
            ×
          </button>
        </header>
        {body}
        {message !== null && (
          <p role="status" className="account-sheet-message">
            {message}
          </p>
        )}
      </div>
    </div>
  );
}
