"use client";

// Settings › Connections: the Slack card and the Notion card, then the pointer to API & MCP.

import Link from "next/link";
import { usePageAccount } from "@/components/auth/use-page-account";
import {
  kAiToolsHeading,
  kAiToolsText,
  kApiLinkLabel,
  kApiLinkPath,
  kConnectionsHeading,
  kConnectionsLead,
} from "@/src/connections";
import { NotionCard } from "./NotionCard";
import { SlackCard } from "./SlackCard";
import "@/components/auth/auth-pages.css";
import "./connections.css";

export function ConnectionsSection() {
  const context = usePageAccount();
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
    </div>
  );
}
