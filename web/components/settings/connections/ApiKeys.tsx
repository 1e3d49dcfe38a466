"use client";

// "API keys": the account's keys with "Revoke", and a new key, whose secret is shown once and
// held only in this component's memory until "Done" or until that key is revoked.

import { useCallback, useId, useState, type FormEvent } from "react";
import type { ServiceClient } from "@/src/service";
import {
  createApiKey,
  kKeyNameMaxLength,
  listApiKeys,
  revokeApiKey,
  type ApiKeyRow,
  type CreatedApiKey,
  type KeyAccess,
} from "@/src/settings";
import {
  createFailedText,
  kApiTexts as t,
  lastUseText,
  revokeFailedText,
  scopeLabel,
} from "@/src/settings";
import { CopyButton } from "./CopyButton";
import { useOnlineList } from "./use-online-list";

export function ApiKeys({ client, userId }: { client: ServiceClient; userId: string }) {
  const load = useCallback(() => listApiKeys(client), [client]);
  const { state, reload, retry, edit } = useOnlineList<ApiKeyRow>(load, userId);
  const [revoking, setRevoking] = useState<string | null>(null);
  const [result, setResult] = useState<string | null>(null);
  const [name, setName] = useState("");
  const [access, setAccess] = useState<KeyAccess>("read");
  const [creating, setCreating] = useState(false);
  const [createError, setCreateError] = useState<string | null>(null);
  const [created, setCreated] = useState<CreatedApiKey | null>(null);
  const nameId = useId();
  const accessId = useId();

  const revoke = async (key: ApiKeyRow) => {
    if (revoking) return;
    setRevoking(key.id);
    setResult(null);
    const answer = await revokeApiKey(client, key.id);
    setRevoking(null);
    if (answer.kind === "unconfigured") return setResult(t.keysOffResult);
    if (answer.kind === "error") return setResult(revokeFailedText(answer.message));
    // A revoked key's secret is of no use any more: the one shown goes with it.
    setCreated((shown) => (shown?.id === key.id ? null : shown));
    if (answer.value) {
      setResult(t.keyRevoked);
      await reload();
    } else {
      setResult(t.keyAlreadyRevoked);
      edit((rows) => rows.filter((row) => row.id !== key.id));
    }
  };

  const create = async (event: FormEvent) => {
    event.preventDefault();
    if (creating || name.trim() === "") return;
    setCreating(true);
    setCreateError(null);
    const answer = await createApiKey(client, name, access);
    setCreating(false);
    if (answer.kind === "unconfigured") return setCreateError(t.keysOffResult);
    if (answer.kind === "error") return setCreateError(createFailedText(answer.message));
    setCreated(answer.value);
    setName("");
    await reload();
  };

  let list;
  if (state.kind === "loading") list = <p className="auth-muted">{t.loading}</p>;
  else if (state.kind === "failed")
    list = (
      <p role="alert">
        {t.keysLoadFailed}{" "}
        <button type="button" onClick={retry}>
          {t.retry}
        </button>
      </p>
    );
  else if (state.kind === "unconfigured") list = <p className="auth-muted">{t.keysOff}</p>;
  else if (state.rows.length === 0) list = <p className="auth-muted">{t.noKeys}</p>;
  else
    list = (
      <ul className="settings-list" aria-label={t.apiKeys}>
        {state.rows.map((key) => (
          <li key={key.id}>
            <span className="settings-list-main">
              <strong>{key.name}</strong>
              <span className="auth-muted">
                <code className="settings-key-prefix">{key.keyPrefix}…</code> ·{" "}
                {scopeLabel(key.scopes)} · {lastUseText(key.lastUsedAt)}
              </span>
            </span>
            <button type="button" disabled={revoking !== null} onClick={() => void revoke(key)}>
              {revoking === key.id ? t.revoking : t.revoke}
            </button>
          </li>
        ))}
      </ul>
    );

  return (
    <div className="settings-api-keys">
      <h3>{t.apiKeys}</h3>
      <p className="auth-muted">{t.apiKeysLead}</p>
      {created && (
        <div className="settings-new-key" role="status" aria-label={t.newKeyShown}>
          <p>
            <strong>{t.newKeyShown}</strong>
          </p>
          <p className="auth-muted">{t.newKeyOnce}</p>
          <code className="settings-code settings-created-key">{created.key}</code>
          <div className="settings-inline">
            <CopyButton text={created.key} label={t.copy} copiedLabel={t.copied} />
            <button type="button" onClick={() => setCreated(null)}>
              {t.done}
            </button>
          </div>
        </div>
      )}
      {list}
      {result !== null && (
        <p role="status" className="auth-message">
          {result}
        </p>
      )}
      {state.kind !== "unconfigured" && (
        <form className="settings-new-key-form" onSubmit={(event) => void create(event)}>
          <h3>{t.newKey}</h3>
          <label htmlFor={nameId}>{t.keyName}</label>
          <input
            id={nameId}
            type="text"
            maxLength={kKeyNameMaxLength}
            value={name}
            disabled={creating}
            onChange={(event) => setName(event.target.value)}
          />
          <label htmlFor={accessId}>{t.keyAccess}</label>
          <select
            id={accessId}
            value={access}
            disabled={creating}
            onChange={(event) => setAccess(event.target.value as KeyAccess)}
          >
            <option value="read">{t.readOnly}</option>
            <option value="write">{t.readWrite}</option>
          </select>
          <div>
            <button
              type="submit"
              className="auth-primary"
              disabled={creating || name.trim() === ""}
            >
              {creating ? t.creating : t.createKey}
            </button>
          </div>
          {createError !== null && (
            <p role="alert" className="auth-message">
              {createError}
            </p>
          )}
        </form>
      )}
    </div>
  );
}
