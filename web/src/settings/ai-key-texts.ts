// The "Your AI keys" block's fixed texts.

export const kAiKeyTexts = {
  heading: "Your AI keys",
  loading: "Loading…",
  signedOutWhat: "connected accounts",
  lead: "Bring your own API key. Keys are stored encrypted and can't be read back — only the last 4 characters are shown.",
  hidden: "····",
  remove: "Remove",
  removing: "Removing…",
  removed: "Key removed.",
  save: "Save",
  saving: "Saving…",
  saved: "Key saved — verification runs when providers are connected.",
  storageOff: "Key storage isn’t available yet on this build.",
  loadFailed: "Couldn't load your keys.",
  retry: "Retry",
  off: "Key storage isn't switched on for this account yet — nothing to do here for now.",
} as const;

export const pasteKeyPlaceholder = (provider: string) => `Paste your ${provider} API key`;
export const saveFailedText = (detail: string) => `Couldn’t save the key: ${detail}`;
export const removeFailedText = (detail: string) => `Couldn’t remove the key: ${detail}`;

/** A stored key's status as a label: "pending_verification" reads "Pending verification". */
export function keyStatusLabel(status: string): string {
  const words = status.replace(/[_-]+/g, " ").trim();
  return words === "" ? "Stored" : words[0]!.toUpperCase() + words.slice(1);
}
