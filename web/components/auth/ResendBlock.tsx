"use client";

// The block that sends the confirmation link again: counted down after a sign-up, one request at
// a time, and always the same line afterwards.

import { useEffect, useState } from "react";
import {
  kAlreadyConfirmedText,
  resendAndSay,
  resendButton,
  type AccountContext,
} from "@/src/account";

export function ResendBlock({
  context,
  email,
  startedAt,
}: {
  context: AccountContext;
  email: string;
  startedAt: number | null;
}) {
  const [coolFrom, setCoolFrom] = useState(startedAt);
  const [sending, setSending] = useState(false);
  const [said, setSaid] = useState<string | null>(null);
  const [, setTick] = useState(0);
  useEffect(() => setCoolFrom(startedAt), [startedAt]);

  const button = resendButton(coolFrom, context.now(), sending);
  useEffect(() => {
    if (button.nextChangeMs === null) return;
    const timer = window.setTimeout(() => setTick((n) => n + 1), button.nextChangeMs);
    return () => window.clearTimeout(timer);
  }, [button.label, button.nextChangeMs]);

  const send = async () => {
    setSending(true);
    const line = await resendAndSay(context, email);
    setSending(false);
    setCoolFrom(context.now());
    setSaid(line);
  };

  return (
    <div className="auth-resend">
      <p className="auth-muted">{kAlreadyConfirmedText}</p>
      <button type="button" disabled={button.disabled} onClick={() => void send()}>
        {button.label}
      </button>
      {said !== null && <p role="status">{said}</p>}
    </div>
  );
}
