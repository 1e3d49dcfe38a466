"use client";

// Delete account: asked only while the service accepts deletions, confirmed by typing DELETE
// exactly, one request at a time; an accepted request ends the session.

import { useEffect, useId, useRef, useState } from "react";
import type { ServiceClient } from "@/src/service";
import {
  canRequestDeletion,
  deletionReady,
  kDeletionTexts,
  requestAccountDeletion,
} from "@/src/settings";
import { kAccountTexts as t, supportLineText } from "@/src/settings";

export function DeleteAccount({
  client,
  userId,
  supportAddress,
}: {
  client: ServiceClient;
  userId: string | null;
  supportAddress: string;
}) {
  const [ready, setReady] = useState<boolean | null>(null);
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  // A second click before the first answer must not send a second request.
  const running = useRef(false);
  const fieldId = useId();

  useEffect(() => {
    let live = true;
    setReady(null);
    if (!userId) return;
    void deletionReady(client).then((enabled) => {
      if (live) setReady(enabled);
    });
    return () => {
      live = false;
    };
  }, [client, userId]);

  const request = async () => {
    if (running.current || !canRequestDeletion(typed)) return;
    running.current = true;
    setBusy(true);
    setMessage(null);
    const outcome = await requestAccountDeletion(client);
    running.current = false;
    setBusy(false);
    if (outcome === "not-ready") setReady(false);
    else setMessage(kDeletionTexts[outcome]);
    if (outcome === "accepted") setTyped("");
  };

  const controlsOff = ready !== true || busy;
  return (
    <section className="settings-card auth-card" aria-labelledby="delete-account-title">
      <h2 id="delete-account-title">{t.deleteHeading}</h2>
      <p>{t.deleteText}</p>
      {ready === false && <p className="auth-muted">{kDeletionTexts["not-ready"]}</p>}
      <label htmlFor={fieldId}>{t.deleteConfirmLabel}</label>
      <div className="settings-inline">
        <input
          id={fieldId}
          type="text"
          autoComplete="off"
          value={typed}
          disabled={controlsOff}
          onChange={(event) => setTyped(event.target.value)}
        />
        <button
          type="button"
          className="settings-danger"
          disabled={controlsOff || !canRequestDeletion(typed)}
          onClick={() => void request()}
        >
          {busy ? t.deleting : t.deleteButton}
        </button>
      </div>
      {message !== null && (
        <p role="status" className="auth-message">
          {message}
        </p>
      )}
      <p className="auth-muted">{supportLineText(supportAddress)}</p>
    </section>
  );
}
