"use client";

// The account card: who is signed in and the session's "Sign out", or what to do without one.
// Inside the desktop shell the account badge opens the window's account sheet.

import { useState, type ReactNode } from "react";
import { AccountBadge } from "@/components/layout/AccountBadge";
import { signOut, type AccountContext } from "@/src/account";
import { kAccountTexts as t, kProfileWhat } from "@/src/settings";
import { SignInPrompt } from "./SignInPrompt";
import type { AuthView } from "./use-auth-state";

/** The section's heading ("Account"), which names the card too. */
export const kAccountHeadingId = "settings-account-title";

export function AccountCard({
  context,
  view,
  retry,
  openAccountSheet,
  beforeSignOut,
  children,
}: {
  context: AccountContext | null;
  view: AuthView;
  retry: () => void;
  openAccountSheet?: () => void;
  /** Runs before the session ends (the AI-run notifications are disconnected there). */
  beforeSignOut?: () => Promise<void> | void;
  /** Shown under a signed-in account (the e-mail updates). */
  children?: ReactNode;
}) {
  const [leaving, setLeaving] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  const leave = async () => {
    if (!context || leaving) return;
    setLeaving(true);
    setMessage(null);
    try {
      await beforeSignOut?.();
    } catch (error) {
      context.log("[settings] could not disconnect before sign-out:", error);
    }
    const result = await signOut(context);
    setLeaving(false);
    if (!result.ok) setMessage(result.message);
  };

  let body: ReactNode;
  if (!context || view.kind === "loading") body = <p className="auth-muted">{t.loading}</p>;
  else if (view.kind === "failed")
    body = (
      <p role="alert">
        {t.loadFailed}{" "}
        <button type="button" onClick={retry}>
          {t.retry}
        </button>
      </p>
    );
  else if (view.kind === "cloud-off") body = <SignInPrompt context={context} what={kProfileWhat} />;
  else if (view.kind === "signed-out")
    body = context.nativeShell ? (
      <div className="settings-pair">
        <AccountBadge onOpen={openAccountSheet} />
      </div>
    ) : (
      <p>
        {t.signedOutBrowser} <a href="/auth?next=%2Fapp%2Fsettings%2Faccount">{t.signIn}</a>
      </p>
    );
  else
    body = (
      <>
        <dl className="settings-rows">
          <div className="settings-pair">
            <dt>{t.emailRow}</dt>
            <dd className="settings-account-email">{view.user.email || t.noEmail}</dd>
          </div>
          <div className="settings-pair">
            <dt>{t.sessionRow}</dt>
            <dd>
              <button type="button" disabled={leaving} onClick={() => void leave()}>
                {leaving ? t.signingOut : t.signOut}
              </button>
            </dd>
          </div>
          {context.nativeShell && (
            <div className="settings-pair">
              <dt>{t.syncRow}</dt>
              <dd>
                <AccountBadge email={view.user.email} onOpen={openAccountSheet} />
              </dd>
            </div>
          )}
        </dl>
        {message !== null && (
          <p role="alert" className="auth-message">
            {message}
          </p>
        )}
        {children}
      </>
    );

  return (
    <section
      className="settings-card settings-account-card auth-card"
      aria-labelledby={kAccountHeadingId}
    >
      {body}
    </section>
  );
}
