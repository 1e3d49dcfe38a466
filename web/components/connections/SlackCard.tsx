"use client";

// The Slack card: connect a workspace, paste a message link (with its thread if asked), preview
// it as Markdown and save it as one note.

import { useCallback, useState } from "react";
import type { AccountContext } from "@/src/account";
import {
  kActions,
  kIncludeRepliesLabel,
  kLoadingPreviewLabel,
  kPreviewLabel,
  kPublicOnlyText,
  kSlackLinkLabel,
  kSlackLinkPlaceholder,
  kSlackWorkspaceLabel,
  kTruncatedText,
  loadSlack,
  messageCountText,
  previewSlack,
  saveImport,
  type SlackPreview,
  type SlackWorkspace,
} from "@/src/connections";
import type { ServiceError } from "@/src/service";
import { CardFrame } from "./CardFrame";
import { SaveTo } from "./SaveTo";
import { useConnection } from "./use-connection";

const idOf = (w: SlackWorkspace) => w.teamId;

export function SlackCard({ context }: { context: AccountContext | null }) {
  const card = useConnection(context, "slack", loadSlack, idOf);
  const [chosen, setChosen] = useState<string | null>(null);
  const [link, setLink] = useState("");
  const [thread, setThread] = useState(false);
  const [busy, setBusy] = useState(false);
  const [preview, setPreview] = useState<SlackPreview | null>(null);
  const { say, setNotice } = card;
  const onSaveError = useCallback((error: ServiceError) => say(kActions.slack.save, error), [say]);

  const phase = card.phase;
  const workspaces = phase.kind === "ready" ? phase.list.workspaces : [];
  const teamId =
    chosen && workspaces.some((w) => w.teamId === chosen)
      ? chosen
      : (workspaces[0]?.teamId ?? null);

  const show = async () => {
    if (phase.kind !== "ready" || !teamId) return;
    setBusy(true);
    setNotice(null);
    setPreview(null);
    const answer = await previewSlack(phase.client, teamId, link.trim(), thread);
    setBusy(false);
    if (answer.ok) setPreview(answer.value);
    else say(kActions.slack.preview, answer.error);
  };

  return (
    <CardFrame
      provider="slack"
      card={card}
      workspaces={(list) =>
        list.map((w) => ({
          id: w.teamId,
          name: w.teamName,
          reconnectRequired: w.reconnectRequired,
        }))
      }
    >
      {phase.kind === "ready" && (
        <div className="connection-work">
          {workspaces.length > 1 && (
            <label>
              {kSlackWorkspaceLabel}
              <select value={teamId ?? ""} onChange={(event) => setChosen(event.target.value)}>
                {workspaces.map((w) => (
                  <option key={w.teamId} value={w.teamId}>
                    {w.teamName}
                  </option>
                ))}
              </select>
            </label>
          )}
          <label>
            {kSlackLinkLabel}
            <input
              type="url"
              placeholder={kSlackLinkPlaceholder}
              value={link}
              onChange={(event) => setLink(event.target.value)}
            />
          </label>
          <label className="connection-check">
            <input
              type="checkbox"
              checked={thread}
              onChange={(event) => setThread(event.target.checked)}
            />
            {kIncludeRepliesLabel}
          </label>
          <p className="auth-note">{kPublicOnlyText}</p>
          <button type="button" disabled={busy || link.trim() === ""} onClick={() => void show()}>
            {busy ? kLoadingPreviewLabel : kPreviewLabel}
          </button>
          {preview && (
            <article className="connection-preview" aria-label={preview.title}>
              <h3>{preview.title}</h3>
              <p className="auth-muted">{messageCountText(preview.messageCount)}</p>
              <pre>{preview.markdown}</pre>
              {preview.truncated && <p className="auth-note">{kTruncatedText}</p>}
              <SaveTo
                key={preview.previewId}
                client={phase.client}
                onError={onSaveError}
                onSave={(target) =>
                  saveImport(phase.client, "slack", preview.previewId, teamId!, target)
                }
              />
            </article>
          )}
        </div>
      )}
    </CardFrame>
  );
}
