// The fixed texts of the Notion and Slack cards and the pointer below them.

export type Provider = "notion" | "slack";

export const kProviderName: Record<Provider, string> = { notion: "Notion", slack: "Slack" };

export const kCardLead: Record<Provider, string> = {
  notion: "Bring a page you choose into one note.",
  slack: "Save a message or a short thread to a folder.",
};
export const kConnectedBadge = "Connected";
export const kCheckingConnectionText = "Checking connection…";
export const kSignInToConnectNotionText = "Sign in to connect Notion.";
export const kSignInToConnectSlackText = "Sign in to connect Slack.";
export const kSignInLabel = "Sign in";
export const kNoServiceText = "Cloud connections are not available in this build.";
export const kUnavailableText: Record<Provider, string> = {
  notion: "Notion connection is not available on this deployment yet.",
  slack: "Slack connection is not available on this deployment yet.",
};
export const kNotConnectedText: Record<Provider, string> = {
  notion:
    "Choose pages in Notion, then import only the page you select. Orvane does not scan, sync, or edit your workspace.",
  slack:
    "Connect your Slack account. Only a message link you choose is read; Orvane does not scan a workspace or post messages.",
};
export const connectLabel = (provider: Provider) => `Connect ${kProviderName[provider]}`;
export const reconnectLabel = (provider: Provider) => `Reconnect ${kProviderName[provider]}`;
export const kOpeningLabel: Record<Provider, string> = {
  notion: "Opening Notion…",
  slack: "Opening Slack…",
};
export const connectInBrowserText = (provider: Provider) =>
  `In your browser, sign in to the same Orvane account and select ${connectLabel(provider)}. Return here when finished.`;
export const kStartFailedText: Record<Provider, string> = {
  notion: "Could not start Notion connection. Try again.",
  slack: "Could not start Slack connection. Try again.",
};
export const kReconnectRequiredSuffix = " · Reconnect required";
export const kDisconnectLabel = "Disconnect";
export const kDisconnectQuestion: Record<Provider, string> = {
  notion: "Disconnect this Notion workspace from Orvane?",
  slack: "Disconnect this Slack workspace from Orvane?",
};
export const kNotRevokedText: Record<Provider, string> = {
  notion:
    "Disconnected in Orvane. Notion could not confirm token revocation; remove Orvane in Notion’s connection settings if it still appears.",
  slack:
    "Disconnected in Orvane. Slack could not confirm token revocation; remove Orvane in Slack’s app settings if it still appears.",
};

/** What the settings page says after the service's OAuth round trip (`?notion=` / `?slack=`). */
export const kReturnTexts: Record<Provider, Record<string, string>> = {
  notion: {
    connected: "Notion is connected. Choose a page to preview.",
    denied: "Notion connection was cancelled.",
    expired: "The connection request expired. Try connecting again.",
    failed: "Notion could not be connected. Check the app setup or try again.",
  },
  slack: {
    connected: "Slack is connected. Choose a message link to preview.",
    denied: "Slack connection was cancelled.",
    expired: "The connection request expired. Try connecting again.",
    failed: "Slack could not be connected. Check the app setup or try again.",
  },
};

// Notion's card.
export const kNotionWorkspaceLabel = "Notion workspace";
export const kNotionLinkLabel = "Notion page link";
export const kNotionLinkPlaceholder = "Paste a page link";
export const kPreviewPageLabel = "Preview page";
export const kLoadingPreviewLabel = "Loading preview…";
export const kBrowseLabel = "Browse shared pages";
export const kSearchLabel = "Search by page title";
export const kSearchPlaceholder = "Search pages you shared";
export const kSearchMaxLength = 80;
export const kFindPagesLabel = "Find pages";
export const kFindingPagesLabel = "Finding pages…";
export const kLoadMorePagesLabel = "Load more pages";
export const kNotionPageKind = "Notion page";

// Slack's card.
export const kSlackWorkspaceLabel = "Slack workspace";
export const kSlackLinkLabel = "Slack message link";
export const kSlackLinkPlaceholder = "Paste a message link";
export const kIncludeRepliesLabel = " Include replies in this thread";
export const kPreviewLabel = "Preview";
export const kTruncatedText =
  "This thread has more replies. Only the messages shown here will be saved.";
export const kPublicOnlyText =
  "Public channels only for now. Private channels and direct messages are not accessible.";
export const messageCountText = (count: number) =>
  `${count} ${count === 1 ? "message" : "messages"}`;

// The save.
export const kOrvaneWorkspaceLabel = "Orvane workspace";
export const kChooseWorkspaceText = "Choose a workspace";
export const kSaveLocationLabel = "Save location";
export const kChooseLocationText = "Choose a location";
export const kWorkspaceRootLabel = "Workspace root";
export const kSaveToOrvaneLabel = "Save to Orvane";
export const kSavingLabel = "Saving…";
export const kSavedText = "Saved.";
export const kOpenNoteLabel = "Open note";

// Below the cards.
export const kAiToolsHeading = "Use Orvane in your AI tools";
export const kAiToolsText =
  "Connect Claude, ChatGPT, or Cursor to your notes using Orvane’s MCP endpoint.";
export const kApiLinkLabel = "API & MCP";
export const kApiLinkPath = "/app/settings/api";
export const kConnectionsHeading = "Connections";
export const kConnectionsLead = "Choose what to bring into Orvane, one source at a time.";
