"use client";

// Settings › AI: the default action and whether it runs automatically, for the signed-in account
// (or this device's "local" record while signed out), and the conflict between the two copies.

import { defaultActionName, kDefaultActions, type DefaultActionId } from "@/src/ai";
import type { ServiceClient } from "@/src/service";
import { kSettingsTexts as T } from "@/src/settings";
import { useAiPreferences } from "./use-ai-preferences";

export function AiSection({ client }: { client: ServiceClient | null }) {
  const ai = useAiPreferences(client);
  const disabled = !ai.ready || ai.conflict !== null || ai.busy;
  const loading = !ai.ready && ai.error === null;
  return (
    <section className="settings-section" aria-labelledby="settings-ai-title">
      <h1 id="settings-ai-title">{T.aiHeading}</h1>
      {loading && <p className="settings-muted">{T.loading}</p>}
      {ai.conflict && (
        <div className="settings-conflict" role="status">
          <p>{T.aiConflict(defaultActionName(ai.conflict.account.defaultAction))}</p>
          <button
            type="button"
            disabled={ai.busy}
            onClick={() => void ai.resolveConflict("account")}
          >
            {T.aiUse(defaultActionName(ai.conflict.account.defaultAction))}
          </button>
          <button
            type="button"
            disabled={ai.busy}
            onClick={() => void ai.resolveConflict("device")}
          >
            {T.aiUse(defaultActionName("raw"))}
          </button>
        </div>
      )}
      <label className="settings-row">
        <span>{T.defaultActionLabel}</span>
        <select
          value={ai.prefs.defaultAction}
          disabled={disabled}
          onChange={(event) =>
            void ai.update({ defaultAction: event.target.value as DefaultActionId })
          }
        >
          {kDefaultActions.map((action) => (
            <option key={action.id} value={action.id}>
              {action.name}
            </option>
          ))}
        </select>
      </label>
      <label className="settings-row">
        <span>{T.autoRunLabel}</span>
        <input
          type="checkbox"
          role="switch"
          checked={ai.prefs.autoRun}
          disabled={disabled}
          onChange={(event) => void ai.update({ autoRun: event.target.checked })}
        />
      </label>
      {ai.error && (
        <p className="settings-error" role="alert">
          {ai.error}
        </p>
      )}
    </section>
  );
}
