"use client";

// "Manual setup and endpoints": the addresses and example set-ups, shown only. The examples
// name a placeholder where the key goes, never a real key.

import { cliKeyExample, editorKeyExample, kApiTexts as t, kRestEndpoints } from "@/src/settings";

export function ManualSetup({ url, readOnlyUrl }: { url: string; readOnlyUrl: string }) {
  return (
    <details className="settings-manual-setup">
      <summary>{t.manualSetup}</summary>
      <dl className="settings-rows">
        <div className="settings-pair">
          <dt>{t.mcp}</dt>
          <dd>
            <code>{url}</code>
          </dd>
        </div>
        <div className="settings-pair">
          <dt>{t.mcpReadOnly}</dt>
          <dd>
            <code>{readOnlyUrl}</code>
          </dd>
        </div>
        <div className="settings-pair">
          <dt>{t.rest}</dt>
          <dd>
            {kRestEndpoints.map((endpoint) => (
              <div key={endpoint}>
                <code>{endpoint}</code>
              </div>
            ))}
          </dd>
        </div>
      </dl>
      <p className="auth-muted">{t.manualNote}</p>
      <h3>{t.cliExample}</h3>
      <pre className="settings-code">{cliKeyExample(url)}</pre>
      <h3>{t.editorExample}</h3>
      <pre className="settings-code">{editorKeyExample(url)}</pre>
    </details>
  );
}
