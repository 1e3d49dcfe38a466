"use client";

// "Connected apps": the outside apps this account approved, each with "Disconnect".

import { useCallback, useState } from "react";
import type { ServiceClient } from "@/src/service";
import { listGrants, revokeGrant, type OAuthGrantRow } from "@/src/settings";
import {
  appName,
  clientIdShort,
  disconnectFailedText,
  kApiTexts as t,
  lastUseText,
  scopeLabel,
} from "@/src/settings";
import { useOnlineList } from "./use-online-list";

export function ConnectedApps({ client, userId }: { client: ServiceClient; userId: string }) {
  const load = useCallback(() => listGrants(client), [client]);
  const { state, reload, retry, edit } = useOnlineList<OAuthGrantRow>(load, userId);
  const [busy, setBusy] = useState<string | null>(null);
  const [result, setResult] = useState<string | null>(null);

  const disconnect = async (grant: OAuthGrantRow) => {
    if (busy) return;
    setBusy(grant.clientId);
    setResult(null);
    const answer = await revokeGrant(client, grant.clientId);
    setBusy(null);
    if (answer.kind === "unconfigured") setResult(t.grantsOffResult);
    else if (answer.kind === "error") setResult(disconnectFailedText(answer.message));
    else {
      setResult(t.appDisconnected);
      // Revoked already: the row goes, with no second load.
      if (answer.value) await reload();
      else edit((rows) => rows.filter((row) => row.clientId !== grant.clientId));
    }
  };

  let body;
  if (state.kind === "loading") body = <p className="auth-muted">{t.loading}</p>;
  else if (state.kind === "failed")
    body = (
      <p role="alert">
        {t.grantsLoadFailed}{" "}
        <button type="button" onClick={retry}>
          {t.retry}
        </button>
      </p>
    );
  else if (state.kind === "unconfigured") body = <p className="auth-muted">{t.grantsOff}</p>;
  else if (state.rows.length === 0) body = <p className="auth-muted">{t.noApps}</p>;
  else
    body = (
      <ul className="settings-list" aria-label={t.connectedApps}>
        {state.rows.map((grant) => (
          <li key={grant.id}>
            <span className="settings-list-main">
              <strong>{appName(grant.clientName, grant.clientId)}</strong>
              <span className="auth-muted">
                {clientIdShort(grant.clientId)}… · {scopeLabel(grant.scopes)} ·{" "}
                {lastUseText(grant.lastUsedAt)}
              </span>
            </span>
            <button type="button" disabled={busy !== null} onClick={() => void disconnect(grant)}>
              {busy === grant.clientId ? t.disconnecting : t.disconnect}
            </button>
          </li>
        ))}
      </ul>
    );

  return (
    <div className="settings-connected-apps">
      <h3>{t.connectedApps}</h3>
      {body}
      {result !== null && (
        <p role="status" className="auth-message">
          {result}
        </p>
      )}
    </div>
  );
}
