// The API & MCP block's fixed texts, its addresses on the website, and how a key's or an app's
// scopes and last use read.

export const kApiTexts = {
  heading: "API & MCP",
  lead: "Connect Claude, ChatGPT or Cursor to your notes. Approve an app once, or create a key.",
  signedOutWhat: "API keys",
  loading: "Loading…",
  connectApp: "Connect an app",
  copyUrl: "Copy URL",
  copiedUrl: "Copied.",
  claudeCodeSetup: "Claude Code setup",
  claudeCodeSignIn: "Then run /mcp inside Claude Code to sign in.",
  connectedApps: "Connected apps",
  disconnect: "Disconnect",
  disconnecting: "Disconnecting…",
  appDisconnected: "App disconnected. It loses access with its next request.",
  grantsOffResult: "Connected apps aren’t switched on for this account yet.",
  grantsLoadFailed: "Couldn't load your connected apps.",
  grantsOff: "Connecting apps isn't switched on for this account yet.",
  noApps: "No apps connected.",
  retry: "Retry",
  apiKeys: "API keys",
  apiKeysLead: "For scripts or tools that require a key you paste yourself.",
  revoke: "Revoke",
  revoking: "Revoking…",
  keyRevoked: "Key revoked. Tools that used it lose access with their next request.",
  keyAlreadyRevoked: "That key was already revoked.",
  newKey: "New key",
  keyName: "Key name",
  keyAccess: "Access",
  readOnly: "Read-only",
  readWrite: "Read & write",
  notIncluded: "Not included",
  createKey: "Create key",
  creating: "Creating…",
  newKeyShown: "Your new key — copy it now.",
  newKeyOnce: "This is the only time it will be shown. We store a hash, not the key.",
  copy: "Copy",
  copied: "Copied",
  done: "Done",
  keysOffResult: "API keys aren’t switched on for this account yet.",
  keysLoadFailed: "Couldn't load your keys.",
  keysOff: "API keys aren't switched on for this account yet — nothing to do here for now.",
  noKeys: "No keys yet.",
  neverUsed: "never used",
  manualSetup: "Manual setup and endpoints",
  mcp: "MCP",
  mcpReadOnly: "MCP, read-only",
  rest: "REST",
  manualNote:
    "Send the key as a bearer authorization header (Authorization: Bearer <key>) on every request. MCP is Streamable HTTP without sessions; the older HTTP+SSE transport is not supported. The tools are search, fetch, create and update; the read-only endpoint lists only search and fetch.",
  cliExample: "Command-line AI tool",
  editorExample: "Editor MCP configuration",
} as const;

export const kConnectorName = "orvane";
export const kMcpPath = "/api/mcp";
export const kMcpReadOnlyPath = "/api/mcp/readonly";
export const kRestEndpoints = [
  "GET /api/v1/search?q=",
  "GET /api/v1/notes",
  "POST /api/v1/notes",
  "GET · PATCH /api/v1/notes/{id}",
  "GET /api/v1/folders",
] as const;
/** Where a set-up example names the key; the real key never goes into an example. */
export const kKeyPlaceholder = "YOUR_ORVANE_KEY";

export type ConnectApp = "claude" | "chatgpt";
export const kConnectApps: readonly { id: ConnectApp; button: string; name: string }[] = [
  { id: "claude", button: "Connect to Claude.ai", name: "Claude.ai" },
  { id: "chatgpt", button: "Connect to ChatGPT", name: "ChatGPT" },
];
export const addConnectorText = (app: string) =>
  `Add this connector URL in ${app}, then approve Orvane when it opens.`;
export const customConnectorText = (url: string) =>
  `In any other app, add ${url} as a custom MCP connector.`;

export const connectorUrl = (websiteOrigin: string) => `${websiteOrigin}${kMcpPath}`;
export const readOnlyConnectorUrl = (websiteOrigin: string) =>
  `${websiteOrigin}${kMcpReadOnlyPath}`;

export const claudeCodeCommand = (url: string) =>
  `claude mcp add --transport http ${kConnectorName} ${url}`;
export const cliKeyExample = (url: string) =>
  `claude mcp add --transport http ${kConnectorName} ${url} --header "Authorization: Bearer ${kKeyPlaceholder}"`;
export const editorKeyExample = (url: string) =>
  JSON.stringify(
    {
      mcpServers: {
        [kConnectorName]: { url, headers: { Authorization: `Bearer ${kKeyPlaceholder}` } },
      },
    },
    null,
    2,
  );

export const disconnectFailedText = (detail: string) => `Couldn’t disconnect the app: ${detail}`;
export const revokeFailedText = (detail: string) => `Couldn’t revoke the key: ${detail}`;
export const createFailedText = (detail: string) => `Couldn’t create the key: ${detail}`;

/** How a key's or an app's scopes read. */
export function scopeLabel(scopes: readonly string[]): string {
  if (scopes.length === 0) return kApiTexts.notIncluded;
  return scopes.includes("notes:write") ? kApiTexts.readWrite : kApiTexts.readOnly;
}

/** The first 8 characters of an app's client id. */
export const clientIdShort = (clientId: string) => Array.from(clientId).slice(0, 8).join("");
export const appName = (name: string | null, clientId: string) =>
  name && name.trim() !== "" ? name : `App ${clientIdShort(clientId)}`;

const kDateFormat = new Intl.DateTimeFormat("en-US", {
  month: "short",
  day: "numeric",
  year: "numeric",
});

/** "used Dec 16, 2026", or "never used" (also for a date that cannot be read). */
export function lastUseText(lastUsedAt: string | null, format = kDateFormat): string {
  if (!lastUsedAt) return kApiTexts.neverUsed;
  const when = new Date(lastUsedAt);
  return Number.isNaN(when.getTime()) ? kApiTexts.neverUsed : `used ${format.format(when)}`;
}
