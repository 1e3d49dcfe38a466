"use client";

// Settings › Connections › API & MCP: connecting an AI app, the apps connected, the account's
// API keys, and the endpoints for setting a tool up by hand.

import type { AccountContext } from "@/src/account";
import { connectorUrl, kApiTexts as t, readOnlyConnectorUrl } from "@/src/settings";
import { SignInPrompt } from "../account/SignInPrompt";
import type { AuthView } from "../account/use-auth-state";
import { ApiKeys } from "./ApiKeys";
import { ConnectApps } from "./ConnectApps";
import { ConnectedApps } from "./ConnectedApps";
import { ManualSetup } from "./ManualSetup";

export function ApiAccessBlock({
  context,
  view,
}: {
  context: AccountContext | null;
  view: AuthView;
}) {
  let body;
  if (!context || view.kind === "loading") body = <p className="auth-muted">{t.loading}</p>;
  else if (view.kind !== "signed-in" || !context.client)
    body = <SignInPrompt context={context} what={t.signedOutWhat} />;
  else {
    const url = connectorUrl(context.websiteOrigin);
    body = (
      <>
        <p className="auth-muted">{t.lead}</p>
        <ConnectApps url={url} />
        <ConnectedApps client={context.client} userId={view.user.id} />
        <ApiKeys client={context.client} userId={view.user.id} />
        <ManualSetup url={url} readOnlyUrl={readOnlyConnectorUrl(context.websiteOrigin)} />
      </>
    );
  }
  return (
    <section id="api" className="settings-card auth-card" aria-labelledby="api-access-title">
      <h2 id="api-access-title">{t.heading}</h2>
      {body}
    </section>
  );
}
