"use client";

// Settings › Connections: the Slack card and the Notion card, the pointer to API & MCP, then
// API & MCP itself and the account's own AI keys.

import Link from "next/link";
import {
  kAiToolsHeading,
  kAiToolsText,
  kApiLinkLabel,
  kApiLinkPath,
  kConnectionsHeading,
  kConnectionsLead,
} from "@/src/connections";
import type { AccountContext } from "@/src/account";
import { useAccountContext, useAuthView } from "@/components/settings/account/use-auth-state";
import { AiKeysBlock } from "@/components/settings/connections/AiKeysBlock";
import { ApiAccessBlock } from "@/components/settings/connections/ApiAccessBlock";
import { NotionCard } from "./NotionCard";
import { SlackCard } from "./SlackCard";
import "@/components/auth/auth-pages.css";
import "./connections.css";
import "@/components/settings/account/account-section.css";

/** `context`: the account to show; the page's own when not given. */
export function ConnectionsSection({ context: given }: { context?: AccountContext | null } = {}) {
  const context = useAccountContext(given);
  const { view } = useAuthView(context);
  return (
    <div className="connections-section">
      <h1>{kConnectionsHeading}</h1>
      <p className="auth-muted">{kConnectionsLead}</p>
      <SlackCard context={context} />
      <NotionCard context={context} />
      <section className="connection-card auth-card" aria-labelledby="ai-tools-title">
        <h2 id="ai-tools-title">{kAiToolsHeading}</h2>
        <p className="auth-muted">{kAiToolsText}</p>
        <Link prefetch={false} href={kApiLinkPath}>
          {kApiLinkLabel}
        </Link>
      </section>
      <ApiAccessBlock context={context} view={view} />
      <AiKeysBlock context={context} view={view} />
    </div>
  );
}
