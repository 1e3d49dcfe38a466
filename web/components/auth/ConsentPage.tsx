"use client";

// `/oauth/consent`: an outside app asks to reach the account's notes. The user sees who asks,
// where the answer goes and picks what the app may do; the answer goes back through the service.

import { useEffect, useRef, useState } from "react";
import {
  allowConsent,
  consentLeadText,
  consentStep,
  denyConsent,
  kAllowLabel,
  kCancellingLabel,
  kConnectingLabel,
  kConsentCheckingText,
  kConsentHeading,
  kConsentInvalidText,
  kConsentNoServiceText,
  kDefaultConsentScope,
  kDenyLabel,
  kLocalAppText,
  kNothingToConnectHeading,
  kNothingToConnectText,
  kReadOnlyLabel,
  kReadWriteLabel,
  kScopeHelpText,
  kSendsBackLabel,
  kWhatItCanDoLabel,
  type ConsentScope,
  type ConsentStep,
} from "@/src/account";
import { AuthCard } from "./AuthCard";
import { usePageAccount } from "./use-page-account";

export function ConsentPage() {
  const context = usePageAccount();
  const [step, setStep] = useState<ConsentStep | null>(null);
  const [choice, setChoice] = useState<ConsentScope>(kDefaultConsentScope);
  const [busy, setBusy] = useState<"allow" | "deny" | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const started = useRef(false);

  useEffect(() => {
    if (!context || started.current) return;
    started.current = true;
    void consentStep(context, window.location.href).then((next) => {
      if (next.kind === "sign-in") window.location.replace(next.path);
      else if (next.kind === "go") window.location.assign(next.url);
      else setStep(next);
    });
  }, [context]);

  if (step?.kind === "nothing")
    return (
      <AuthCard heading={kNothingToConnectHeading}>
        <p>{kNothingToConnectText}</p>
      </AuthCard>
    );
  if (step?.kind === "no-service" || step?.kind === "invalid")
    return (
      <AuthCard heading={kConsentHeading}>
        <p role="alert">{step.kind === "invalid" ? kConsentInvalidText : kConsentNoServiceText}</p>
      </AuthCard>
    );
  if (step?.kind !== "ask" || !context)
    return (
      <AuthCard heading={kConsentHeading}>
        <p className="auth-muted" role="status">
          {kConsentCheckingText}
        </p>
      </AuthCard>
    );

  const answer = async (which: "allow" | "deny") => {
    setBusy(which);
    setMessage(null);
    const done =
      which === "allow"
        ? await allowConsent(context, step.request, choice)
        : await denyConsent(context, step.request);
    if (done.ok) {
      window.location.assign(done.url);
      return;
    }
    setBusy(null);
    setMessage(done.message);
  };

  return (
    <AuthCard heading={kConsentHeading}>
      <p>{consentLeadText(step.request.client.name)}</p>
      {step.email && <p className="auth-host">{step.email}</p>}
      <p>
        <span className="auth-muted">{kSendsBackLabel}</span>{" "}
        <span className="auth-host">{step.returnHost}</span>
      </p>
      {step.local && <p className="auth-note">{kLocalAppText}</p>}
      <fieldset className="auth-choice">
        <legend>{kWhatItCanDoLabel}</legend>
        {(
          [
            ["read", kReadOnlyLabel],
            ["read-write", kReadWriteLabel],
          ] as const
        ).map(([value, label]) => (
          <label key={value}>
            <input
              type="radio"
              name="scope"
              value={value}
              checked={choice === value}
              disabled={busy !== null}
              onChange={() => setChoice(value)}
            />
            {label}
          </label>
        ))}
      </fieldset>
      <p className="auth-note">{kScopeHelpText}</p>
      <div className="auth-row">
        <button
          type="button"
          className="auth-primary"
          disabled={busy !== null}
          onClick={() => void answer("allow")}
        >
          {busy === "allow" ? kConnectingLabel : kAllowLabel}
        </button>
        <button type="button" disabled={busy !== null} onClick={() => void answer("deny")}>
          {busy === "deny" ? kCancellingLabel : kDenyLabel}
        </button>
      </div>
      {message !== null && (
        <p role="status" className="auth-message">
          {message}
        </p>
      )}
    </AuthCard>
  );
}
