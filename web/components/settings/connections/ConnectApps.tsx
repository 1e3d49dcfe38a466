"use client";

// "Connect an app": the connector address to add in an AI app, with its copy button, and the
// command that adds it to Claude Code.

import { useState } from "react";
import {
  addConnectorText,
  claudeCodeCommand,
  customConnectorText,
  kApiTexts as t,
  kConnectApps,
  type ConnectApp,
} from "@/src/settings";
import { CopyButton } from "./CopyButton";

export function ConnectApps({ url }: { url: string }) {
  const [app, setApp] = useState<ConnectApp | null>(null);
  const chosen = kConnectApps.find((entry) => entry.id === app);
  return (
    <div className="settings-connect-apps">
      <h3>{t.connectApp}</h3>
      <div className="settings-inline">
        {kConnectApps.map((entry) => (
          <button
            key={entry.id}
            type="button"
            aria-pressed={app === entry.id}
            onClick={() => setApp(entry.id)}
          >
            {entry.button}
          </button>
        ))}
      </div>
      {chosen && (
        <div className="settings-new-key" role="status">
          <p>{addConnectorText(chosen.name)}</p>
          <div className="settings-inline">
            <code className="settings-code settings-connector-url">{url}</code>
            <CopyButton text={url} label={t.copyUrl} copiedLabel={t.copiedUrl} />
          </div>
        </div>
      )}
      <p className="auth-muted">{customConnectorText(url)}</p>
      <details>
        <summary>{t.claudeCodeSetup}</summary>
        <pre className="settings-code">{claudeCodeCommand(url)}</pre>
        <p className="auth-muted">{t.claudeCodeSignIn}</p>
      </details>
    </div>
  );
}
