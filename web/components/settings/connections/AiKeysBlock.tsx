"use client";

// Settings › Connections › Your AI keys: one row per provider, with its stored key's status and
// hint and "Remove", or a password field to save one. The typed key lives in the field only: it
// is emptied after every attempt and never stored, logged or shown.

import { useCallback, useState, type FormEvent } from "react";
import type { AccountContext } from "@/src/account";
import type { ServiceClient } from "@/src/service";
import {
  deleteAiKey,
  kAiProviders,
  keyInUse,
  listAiKeys,
  storeAiKey,
  type AiKeyRow,
  type AiProvider,
} from "@/src/settings";
import {
  kAiKeyTexts as t,
  keyStatusLabel,
  pasteKeyPlaceholder,
  removeFailedText,
  saveFailedText,
} from "@/src/settings";
import { SignInPrompt } from "../account/SignInPrompt";
import type { AuthView } from "../account/use-auth-state";
import { useOnlineList } from "./use-online-list";

function ProviderRow({
  provider,
  name,
  stored,
  busy,
  onSave,
  onRemove,
}: {
  provider: AiProvider;
  name: string;
  stored: AiKeyRow | undefined;
  busy: boolean;
  onSave(provider: AiProvider, key: string): Promise<void>;
  onRemove(provider: AiProvider): Promise<void>;
}) {
  const [typed, setTyped] = useState("");
  const [working, setWorking] = useState<"saving" | "removing" | null>(null);
  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || typed.trim() === "") return;
    const key = typed;
    // Out of the field before the request: whatever it answers, the key is not kept here.
    setTyped("");
    setWorking("saving");
    await onSave(provider, key);
    setWorking(null);
  };
  const remove = async () => {
    if (busy) return;
    setWorking("removing");
    await onRemove(provider);
    setWorking(null);
  };
  return (
    <li data-provider={provider}>
      <span className="settings-list-main">
        <strong>{name}</strong>
        {stored && (
          <span className="auth-muted">
            {keyStatusLabel(stored.status)} ·{" "}
            <code className="settings-key-hint">
              {t.hidden}
              {stored.keyHint}
            </code>
          </span>
        )}
      </span>
      {stored ? (
        <button type="button" disabled={busy} onClick={() => void remove()}>
          {working === "removing" ? t.removing : t.remove}
        </button>
      ) : (
        <form className="settings-inline" onSubmit={(event) => void save(event)}>
          <input
            type="password"
            autoComplete="off"
            spellCheck={false}
            aria-label={pasteKeyPlaceholder(name)}
            placeholder={pasteKeyPlaceholder(name)}
            value={typed}
            disabled={busy}
            onChange={(event) => setTyped(event.target.value)}
          />
          <button type="submit" disabled={busy || typed.trim() === ""}>
            {working === "saving" ? t.saving : t.save}
          </button>
        </form>
      )}
    </li>
  );
}

function AiKeyRows({ client, userId }: { client: ServiceClient; userId: string }) {
  const load = useCallback(() => listAiKeys(client), [client]);
  const { state, reload, retry } = useOnlineList<AiKeyRow>(load, userId);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<string | null>(null);

  const save = async (provider: AiProvider, key: string) => {
    setBusy(true);
    setResult(null);
    const answer = await storeAiKey(client, provider, key);
    if (answer.kind === "value") {
      setResult(t.saved);
      await reload();
    } else
      setResult(answer.kind === "unconfigured" ? t.storageOff : saveFailedText(answer.message));
    setBusy(false);
  };
  const remove = async (provider: AiProvider) => {
    setBusy(true);
    setResult(null);
    const answer = await deleteAiKey(client, provider);
    if (answer.kind === "value") {
      setResult(t.removed);
      await reload();
    } else
      setResult(answer.kind === "unconfigured" ? t.storageOff : removeFailedText(answer.message));
    setBusy(false);
  };

  if (state.kind === "loading") return <p className="auth-muted">{t.loading}</p>;
  if (state.kind === "failed")
    return (
      <p role="alert">
        {t.loadFailed}{" "}
        <button type="button" onClick={retry}>
          {t.retry}
        </button>
      </p>
    );
  if (state.kind === "unconfigured") return <p className="auth-muted">{t.off}</p>;
  return (
    <>
      <ul className="settings-list" aria-label={t.heading}>
        {kAiProviders.map(({ id, name }) => (
          <ProviderRow
            key={id}
            provider={id}
            name={name}
            stored={state.rows.find((row) => row.provider === id && keyInUse(row))}
            busy={busy}
            onSave={save}
            onRemove={remove}
          />
        ))}
      </ul>
      {result !== null && (
        <p role="status" className="auth-message">
          {result}
        </p>
      )}
    </>
  );
}

export function AiKeysBlock({ context, view }: { context: AccountContext | null; view: AuthView }) {
  let body;
  if (!context || view.kind === "loading") body = <p className="auth-muted">{t.loading}</p>;
  else if (view.kind !== "signed-in" || !context.client)
    body = <SignInPrompt context={context} what={t.signedOutWhat} />;
  else
    body = (
      <>
        <p className="auth-muted">{t.lead}</p>
        <AiKeyRows client={context.client} userId={view.user.id} />
      </>
    );
  return (
    <section id="byok" className="settings-card auth-card" aria-labelledby="ai-keys-title">
      <h2 id="ai-keys-title">{t.heading}</h2>
      {body}
    </section>
  );
}
