// The words for a refused or failed request of a card. The service's refusals are worded by
// their code; an answer that is not a JSON object means the connection service is not there; a
// request that never got an answer is the page's own failure, worded by `userErrorMessage`.

import { userErrorMessage } from "../base/user-error";
import type { ServiceError } from "../service/index";
import { kUnavailableText, type Provider } from "./texts";

export const kUnreachableText = "Could not reach the connection service.";
export const kSignInAgainText: Record<Provider, string> = {
  notion: "Sign in again to connect Notion.",
  slack: "Sign in again to connect an app.",
};
export const kGenericRefusalText: Record<Provider, string> = {
  notion: "The Notion request could not be completed. Try again.",
  slack: "The connection could not be completed. Try again.",
};
export const kFolderNotFoundText = "Choose a folder you can access.";

const kNotionCodes: Record<string, string> = {
  notion_unconfigured: kUnavailableText.notion,
  rate_limited: "Notion is busy. Try again shortly.",
  reconnect_required: "Reconnect Notion to continue.",
  bad_link: "Choose a Notion page or paste its page link.",
  page_unavailable: "That page was not shared with Orvane, or it is no longer available.",
  page_too_large: "This page is too large to preview as one note.",
  preview_expired: "Preview this page again before saving.",
  folder_not_found: kFolderNotFoundText,
  unauthenticated: kSignInAgainText.notion,
};
const kSlackCodes: Record<string, string> = {
  slack_unconfigured: kUnavailableText.slack,
  reconnect_required: "Reconnect Slack to continue.",
  bad_link: "Use a message link from a public Slack channel.",
  preview_expired: "Preview this message again before saving.",
  folder_not_found: kFolderNotFoundText,
  unauthenticated: kSignInAgainText.slack,
};
export const kSlackRateLimitedText = "Slack is rate limiting this request. Try again shortly.";

/** What the page does for each request, for `userErrorMessage`. */
export const kActions = {
  notion: {
    load: "load Notion connections",
    search: "find Notion pages",
    preview: "preview that Notion page",
    save: "save that Notion page",
    disconnect: "disconnect Notion",
    start: "start Notion connection",
  },
  slack: {
    load: "load connections",
    preview: "preview that Slack message",
    save: "save that message",
    disconnect: "disconnect Slack",
    start: "start Slack connection",
  },
} as const;

/** A success whose answer was not a JSON object. */
export const kNotAnObjectCode = "not_an_object";

const kNoSessionCodes = new Set(["no_session"]);

/** The sentence for a failed request of `provider`'s card doing `action`. */
export function refusalText(
  provider: Provider,
  action: string,
  error: ServiceError,
  log?: (...items: unknown[]) => void,
): string {
  if (kNoSessionCodes.has(error.code)) return kSignInAgainText[provider];
  if (error.status === 0 && error.code !== kNotAnObjectCode && error.code !== "bad_answer")
    return userErrorMessage(action, error, log);
  const codes = provider === "notion" ? kNotionCodes : kSlackCodes;
  const known = Object.hasOwn(codes, error.code) ? codes[error.code] : undefined;
  if (known) return known;
  if (provider === "slack" && error.status === 429) return kSlackRateLimitedText;
  // No code of the service's own: the answer was not its JSON (a page, a proxy's refusal).
  if (error.code === kNotAnObjectCode || error.code === "bad_answer" || /^\d+$/.test(error.code))
    return kUnreachableText;
  if (error.status === 401) return kSignInAgainText[provider];
  return kGenericRefusalText[provider];
}
