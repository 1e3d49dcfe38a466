// The Account section's fixed texts.

export const kAccountTexts = {
  heading: "Account",
  loading: "Loading…",
  loadFailed: "Couldn't load your profile.",
  retry: "Retry",
  signIn: "Sign in",
  localOnly: "Local only — cloud is not available in this build.",
  signedOutBrowser: "You're not signed in — sign in to sync and manage your account.",
  emailRow: "Email",
  noEmail: "—",
  sessionRow: "Session",
  signOut: "Sign out",
  signingOut: "Signing out…",
  syncRow: "Sync",
  emailUpdates: "Email updates",
  unavailable: "Unavailable",
  emailUpdatesNote:
    "Choose one reminder on your second day. Off until you turn it on. Security and billing mail is separate.",
  emailSaveFailed: "Couldn't save your email preference. Try again.",
  appPreferences: "App preferences",
  notifications: "Notifications",
  notificationsLoadFailed: "Could not load notifications",
  notificationsSetFailed: "Could not update notifications",
  dataAndPrivacy: "Data and privacy",
  exportHeading: "Export",
  exportNote: "Export a note",
  exportEverything: "Export everything",
  exportEverythingButton: "Export everything as an Obsidian vault (.zip)",
  exportNotReady: "Open a note first — the editor prepares the export.",
  exportDesktop: "This build cannot write files from the dialog.",
  exportEverythingNote:
    "Every note as Markdown with front matter, links as [[wiki links]], attachments in attachments/. Notes in the trash are not included — restore them first.",
  whatWeStore: "What we store",
  privacyPolicy: "Privacy policy",
  privacyPath: "/privacy",
  deleteHeading: "Delete account",
  deleteText:
    "Once accepted, deletion immediately revokes your credentials and queues your account, synced notes and AI history for permanent deletion. This cannot be undone.",
  deleteConfirmLabel: "Type DELETE to confirm",
  deleteButton: "Delete account",
  deleting: "Requesting deletion…",
} as const;

/** The prompt shown where the online service is not reachable from this build. */
export const signInToUseText = (what: string) =>
  `Sign in to use ${what}. Until then your notes stay in this browser.`;
export const kProfileWhat = "your profile";

/** "Open the note, then More ▸ Export… — choose A, B or C. …" over the dialog's format names. */
export function exportNoteText(formats: readonly string[]): string {
  const names =
    formats.length <= 1
      ? formats.join("")
      : `${formats.slice(0, -1).join(", ")} or ${formats[formats.length - 1]}`;
  return `Open the note, then More ▸ Export… — choose ${names}. On a phone the same action is in the ⋯ sheet.`;
}

export const supportLineText = (address: string) =>
  `Questions about deletion? Write to ${address} from your account's address.`;
