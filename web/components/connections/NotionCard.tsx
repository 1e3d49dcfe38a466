"use client";

// The Notion card: connect a workspace, find a shared page or paste its link, preview it as
// Markdown and save it as one note.

import { useCallback, useState } from "react";
import type { AccountContext } from "@/src/account";
import {
  kActions,
  kBrowseLabel,
  kFindingPagesLabel,
  kFindPagesLabel,
  kLoadingPreviewLabel,
  kLoadMorePagesLabel,
  kNotionLinkLabel,
  kNotionLinkPlaceholder,
  kNotionPageKind,
  kNotionWorkspaceLabel,
  kPreviewPageLabel,
  kSearchLabel,
  kSearchMaxLength,
  kSearchPlaceholder,
  loadNotion,
  previewNotion,
  saveImport,
  searchNotion,
  type NotionPage,
  type NotionPreview,
  type NotionWorkspace,
} from "@/src/connections";
import type { ServiceError } from "@/src/service";
import { CardFrame } from "./CardFrame";
import { SaveTo } from "./SaveTo";
import { useConnection } from "./use-connection";

const idOf = (w: NotionWorkspace) => w.workspaceId;

export function NotionCard({ context }: { context: AccountContext | null }) {
  const card = useConnection(context, "notion", loadNotion, idOf);
  const [chosen, setChosen] = useState<string | null>(null);
  const [link, setLink] = useState("");
  const [query, setQuery] = useState("");
  const [found, setFound] = useState<{ pages: NotionPage[]; next: string | null } | null>(null);
  const [busy, setBusy] = useState<"search" | "preview" | null>(null);
  const [preview, setPreview] = useState<NotionPreview | null>(null);
  const { say, setNotice } = card;
  const onSaveError = useCallback((error: ServiceError) => say(kActions.notion.save, error), [say]);

  const phase = card.phase;
  const workspaces = phase.kind === "ready" ? phase.list.workspaces : [];
  const workspaceId =
    chosen && workspaces.some((w) => w.workspaceId === chosen)
      ? chosen
      : (workspaces[0]?.workspaceId ?? null);

  const find = async (more: boolean) => {
    if (phase.kind !== "ready" || !workspaceId) return;
    setBusy("search");
    setNotice(null);
    const answer = await searchNotion(
      phase.client,
      workspaceId,
      query,
      more ? (found?.next ?? null) : null,
    );
    setBusy(null);
    if (!answer.ok) {
      say(kActions.notion.search, answer.error);
      return;
    }
    setFound({
      pages: more && found ? [...found.pages, ...answer.value.pages] : answer.value.pages,
      next: answer.value.nextCursor,
    });
  };

  const show = async () => {
    if (phase.kind !== "ready" || !workspaceId) return;
    setBusy("preview");
    setNotice(null);
    setPreview(null);
    const answer = await previewNotion(phase.client, workspaceId, link.trim());
    setBusy(null);
    if (answer.ok) setPreview(answer.value);
    else say(kActions.notion.preview, answer.error);
  };

  return (
    <CardFrame
      provider="notion"
      card={card}
      workspaces={(list) =>
        list.map((w) => ({
          id: w.workspaceId,
          name: w.workspaceName,
          reconnectRequired: w.reconnectRequired,
        }))
      }
    >
      {phase.kind === "ready" && (
        <div className="connection-work">
          {workspaces.length > 1 && (
            <label>
              {kNotionWorkspaceLabel}
              <select value={workspaceId ?? ""} onChange={(event) => setChosen(event.target.value)}>
                {workspaces.map((w) => (
                  <option key={w.workspaceId} value={w.workspaceId}>
                    {w.workspaceName}
                  </option>
                ))}
              </select>
            </label>
          )}
          <label>
            {kNotionLinkLabel}
            <input
              type="url"
              placeholder={kNotionLinkPlaceholder}
              value={link}
              onChange={(event) => setLink(event.target.value)}
            />
          </label>
          <button
            type="button"
            disabled={busy !== null || link.trim() === ""}
            onClick={() => void show()}
          >
            {busy === "preview" ? kLoadingPreviewLabel : kPreviewPageLabel}
          </button>
          <details className="connection-browse">
            <summary>{kBrowseLabel}</summary>
            <label>
              {kSearchLabel}
              <input
                type="search"
                placeholder={kSearchPlaceholder}
                maxLength={kSearchMaxLength}
                value={query}
                onChange={(event) => setQuery(event.target.value)}
              />
            </label>
            <button type="button" disabled={busy !== null} onClick={() => void find(false)}>
              {busy === "search" ? kFindingPagesLabel : kFindPagesLabel}
            </button>
            {found && (
              <ul className="connection-pages">
                {found.pages.map((page) => (
                  <li key={page.id}>
                    <button type="button" className="auth-link" onClick={() => setLink(page.url)}>
                      {page.title || page.url}
                    </button>
                  </li>
                ))}
              </ul>
            )}
            {found?.next && (
              <button type="button" disabled={busy !== null} onClick={() => void find(true)}>
                {kLoadMorePagesLabel}
              </button>
            )}
          </details>
          {preview && (
            <article className="connection-preview" aria-label={preview.title}>
              <h3>{preview.title}</h3>
              <p className="auth-muted">{kNotionPageKind}</p>
              <pre>{preview.markdown}</pre>
              {preview.limitation || !preview.canSave ? (
                <p className="auth-note">{preview.limitation}</p>
              ) : (
                <SaveTo
                  key={preview.previewId}
                  client={phase.client}
                  onError={onSaveError}
                  onSave={(target) =>
                    saveImport(phase.client, "notion", preview.previewId, workspaceId!, target)
                  }
                />
              )}
            </article>
          )}
        </div>
      )}
    </CardFrame>
  );
}
