"use client";

// The part both cards show alike: title and lead, and every state before a workspace is
// connected (checking, no service, signed out, a failed load, not set up, not connected), then
// the connected workspaces with their Disconnect and Reconnect.

import type { ReactNode } from "react";
import {
  connectLabel,
  kCardLead,
  kCheckingConnectionText,
  kConnectedBadge,
  kDisconnectLabel,
  kNoServiceText,
  kNotConnectedText,
  kOpeningLabel,
  kProviderName,
  kReconnectRequiredSuffix,
  kSignInLabel,
  kSignInToConnectNotionText,
  kSignInToConnectSlackText,
  kUnavailableText,
  reconnectLabel,
  type Provider,
} from "@/src/connections";
import { kConnectionsPath, type useConnection } from "./use-connection";

interface Workspace {
  id: string;
  name: string;
  reconnectRequired: boolean;
}

export function CardFrame<W>({
  provider,
  card,
  workspaces,
  children,
}: {
  provider: Provider;
  card: ReturnType<typeof useConnection<W>>;
  workspaces: (list: W[]) => Workspace[];
  children?: ReactNode;
}) {
  const { phase, notice } = card;
  const connected = phase.kind === "ready" && phase.list.workspaces.length > 0;
  let body: ReactNode;
  if (phase.kind === "checking") body = <p className="auth-muted">{kCheckingConnectionText}</p>;
  else if (phase.kind === "no-service") body = <p className="auth-muted">{kNoServiceText}</p>;
  else if (phase.kind === "signed-out")
    body = (
      <p>
        {provider === "notion" ? kSignInToConnectNotionText : kSignInToConnectSlackText}{" "}
        <a href={`/auth?next=${encodeURIComponent(kConnectionsPath)}`}>{kSignInLabel}</a>
      </p>
    );
  else if (phase.kind === "failed") body = <p role="alert">{phase.message}</p>;
  else if (!phase.list.configured)
    body = <p className="auth-muted">{kUnavailableText[provider]}</p>;
  else if (!connected)
    body = (
      <>
        <p className="auth-muted">{kNotConnectedText[provider]}</p>
        <button
          type="button"
          className="auth-primary"
          disabled={card.connecting}
          onClick={() => void card.connect()}
        >
          {card.connecting ? kOpeningLabel[provider] : connectLabel(provider)}
        </button>
      </>
    );
  else {
    const items = phase.list.workspaces;
    const shown = workspaces(items);
    body = (
      <>
        <ul className="connection-workspaces">
          {shown.map((workspace, k) => (
            <li key={workspace.id}>
              <span>
                {workspace.name}
                {workspace.reconnectRequired && kReconnectRequiredSuffix}
              </span>
              <button type="button" onClick={() => void card.disconnect(items[k]!)}>
                {kDisconnectLabel}
              </button>
            </li>
          ))}
        </ul>
        {shown.some((workspace) => workspace.reconnectRequired) && (
          <button type="button" disabled={card.connecting} onClick={() => void card.connect()}>
            {card.connecting ? kOpeningLabel[provider] : reconnectLabel(provider)}
          </button>
        )}
        {children}
      </>
    );
  }
  return (
    <section className="connection-card auth-card" aria-labelledby={`${provider}-card-title`}>
      <header className="connection-head">
        <h2 id={`${provider}-card-title`}>{kProviderName[provider]}</h2>
        {connected && <span className="connection-badge">{kConnectedBadge}</span>}
      </header>
      <p className="auth-muted">{kCardLead[provider]}</p>
      {body}
      {notice !== null && (
        <p role="status" className="auth-message">
          {notice}
        </p>
      )}
    </section>
  );
}
