"use client";

// The e-mail updates switch of a signed-in account: the stored value, read again after each
// change; hidden altogether when the service has no such preference.

import { useCallback, useEffect, useState } from "react";
import type { ServiceClient } from "@/src/service";
import { getEmailPreference, setEmailPreference } from "@/src/settings";
import { kAccountTexts as t } from "@/src/settings";
import { Switch } from "./Switch";

type Value = { kind: "loading" } | { kind: "unavailable" } | { kind: "known"; on: boolean };

export function EmailUpdates({ client, userId }: { client: ServiceClient; userId: string }) {
  const [value, setValue] = useState<Value>({ kind: "loading" });
  const [hidden, setHidden] = useState(false);
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);

  const load = useCallback(async () => {
    const answer = await getEmailPreference(client);
    if (answer.kind === "unconfigured") setHidden(true);
    else
      setValue(
        answer.kind === "value" ? { kind: "known", on: answer.value } : { kind: "unavailable" },
      );
  }, [client]);

  useEffect(() => {
    setValue({ kind: "loading" });
    setHidden(false);
    void load();
  }, [load, userId]);

  if (hidden) return null;

  const change = async (next: boolean) => {
    setBusy(true);
    setFailed(false);
    const answer = await setEmailPreference(client, next);
    if (answer.kind === "value") await load();
    else setFailed(true);
    setBusy(false);
  };

  return (
    <div className="settings-email-updates">
      <Switch
        label={t.emailUpdates}
        on={value.kind === "known" && value.on}
        disabled={busy || value.kind !== "known"}
        stateText={
          value.kind === "loading" ? t.loading : value.kind === "unavailable" ? t.unavailable : null
        }
        onChange={(next) => void change(next)}
      />
      <p className="auth-muted">{t.emailUpdatesNote}</p>
      {failed && (
        <p role="alert" className="auth-message">
          {t.emailSaveFailed}
        </p>
      )}
    </div>
  );
}
