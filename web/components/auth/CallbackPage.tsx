"use client";

// `/auth/callback`: the return from a mailed link or a provider. The address is read once and
// its secrets taken out of it before anything is shown.

import { useEffect, useRef, useState } from "react";
import {
  completeCallback,
  kCallbackBusyText,
  kCallbackHeading,
  kEmailConfirmedHeading,
  kEmailConfirmedText,
  kSignInIssueHeading,
  kSignInLabel,
  type CallbackOutcome,
} from "@/src/account";
import { AuthCard } from "./AuthCard";
import { RefusalCard } from "./RefusalCard";
import { dropAddressQuery, usePageAccount } from "./use-page-account";

export function CallbackPage() {
  const context = usePageAccount();
  const [outcome, setOutcome] = useState<CallbackOutcome | null>(null);
  const started = useRef(false);

  useEffect(() => {
    if (!context || started.current) return;
    started.current = true;
    const href = window.location.href;
    dropAddressQuery();
    void completeCallback(context, href).then((answer) => {
      if (answer.outcome.kind === "go") window.location.replace(answer.outcome.path);
      else setOutcome(answer.outcome);
    });
  }, [context]);

  if (outcome?.kind === "confirmed")
    return (
      <AuthCard heading={kEmailConfirmedHeading}>
        <p>{kEmailConfirmedText}</p>
        <p>
          <a className="auth-button auth-primary" href="/auth">
            {kSignInLabel}
          </a>
        </p>
      </AuthCard>
    );
  if (outcome?.kind === "failed")
    return <RefusalCard heading={kSignInIssueHeading} message={outcome.message} />;
  return (
    <AuthCard heading={kCallbackHeading}>
      <p className="auth-muted" role="status">
        {kCallbackBusyText}
      </p>
    </AuthCard>
  );
}
