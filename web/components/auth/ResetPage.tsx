"use client";

// `/auth/reset`: the mailed recovery link opens a session, and the user chooses a new password.

import { useEffect, useRef, useState, type FormEvent } from "react";
import {
  consumeResetLink,
  kAfterResetDelayMs,
  kChooseNewHeading,
  kChooseNewLead,
  kDefaultNextPath,
  kNewPasswordLabel,
  kPasswordUpdatedHeading,
  kRepeatPasswordLabel,
  kResetCheckingText,
  kResetHeading,
  kResetNoServiceText,
  kSaveLabel,
  kSavingLabel,
  kTakingToNotesText,
  newPasswordProblem,
  updatePassword,
  updatePasswordErrorText,
} from "@/src/account";
import { AuthCard } from "./AuthCard";
import { RefusalCard } from "./RefusalCard";
import { dropAddressQuery, usePageAccount } from "./use-page-account";

type Phase =
  | { kind: "checking" }
  | { kind: "no-service" }
  | { kind: "refused"; message: string }
  | { kind: "ready" }
  | { kind: "done" };

export function ResetPage() {
  const context = usePageAccount();
  const [phase, setPhase] = useState<Phase>({ kind: "checking" });
  const [password, setPassword] = useState("");
  const [repeat, setRepeat] = useState("");
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const started = useRef(false);

  useEffect(() => {
    if (!context || started.current) return;
    started.current = true;
    if (!context.client) {
      setPhase({ kind: "no-service" });
      return;
    }
    const href = window.location.href;
    dropAddressQuery();
    void consumeResetLink(context, href).then((result) =>
      setPhase(result.ok ? { kind: "ready" } : { kind: "refused", message: result.message }),
    );
  }, [context]);

  useEffect(() => {
    if (phase.kind !== "done") return;
    const timer = window.setTimeout(
      () => window.location.replace(kDefaultNextPath),
      kAfterResetDelayMs,
    );
    return () => window.clearTimeout(timer);
  }, [phase.kind]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!context || saving) return;
    const problem = newPasswordProblem(password, repeat);
    if (problem) {
      setMessage(problem);
      return;
    }
    setSaving(true);
    setMessage(null);
    const result = await updatePassword(context, password);
    setSaving(false);
    if (result.ok) setPhase({ kind: "done" });
    else setMessage(updatePasswordErrorText(result.message));
  };

  if (phase.kind === "no-service")
    return (
      <AuthCard heading={kResetHeading}>
        <p>{kResetNoServiceText}</p>
      </AuthCard>
    );
  if (phase.kind === "refused")
    return <RefusalCard heading={kResetHeading} message={phase.message} />;
  if (phase.kind === "done")
    return (
      <AuthCard heading={kPasswordUpdatedHeading}>
        <p className="auth-muted" role="status">
          {kTakingToNotesText}
        </p>
      </AuthCard>
    );
  if (phase.kind === "checking")
    return (
      <AuthCard heading={kResetHeading}>
        <p className="auth-muted" role="status">
          {kResetCheckingText}
        </p>
      </AuthCard>
    );
  return (
    <AuthCard heading={kChooseNewHeading}>
      <p className="auth-muted">{kChooseNewLead}</p>
      <form onSubmit={(event) => void submit(event)} noValidate>
        <label>
          {kNewPasswordLabel}
          <input
            type="password"
            autoComplete="new-password"
            value={password}
            disabled={saving}
            onChange={(event) => setPassword(event.target.value)}
          />
        </label>
        <label>
          {kRepeatPasswordLabel}
          <input
            type="password"
            autoComplete="new-password"
            value={repeat}
            disabled={saving}
            onChange={(event) => setRepeat(event.target.value)}
          />
        </label>
        <button type="submit" className="auth-primary" disabled={saving}>
          {saving ? kSavingLabel : kSaveLabel}
        </button>
      </form>
      {message !== null && (
        <p role="status" className="auth-message">
          {message}
        </p>
      )}
    </AuthCard>
  );
}
