// What the export dialog offers: which formats can run here and why not, which options apply,
// and the words it shows for each format.

import { EXPORT_FORMATS, type ExportFormat, type ExportScope } from "./formats";
import type { AccountState } from "./sources";

export const kDialogTexts = {
  title: "Export notes",
  heading: "Export",
  exportButton: "Export",
  printButton: "Print…",
  running: "Exporting…",
  collecting: "Collecting notes…",
  nothing: "There is nothing to export in this scope.",
  desktopOnlyPdf: "This build cannot write files from the dialog.",
  checkingSession: "Checking your session…",
  noService: "Word export needs the cloud service, which is not configured here.",
  signedOut: "Sign in to export Word documents.",
  subfolders: "Include notes in subfolders",
  attachments: "Include attachments (zip)",
  attachmentsUnavailable: "Attachments are not available here.",
  useTitles: "Use the note title as the file name",
  vaultUsesTitles: "Obsidian links use the title.",
  vaultExplained:
    "One zip Obsidian opens as a vault: your folders, one Markdown file per note with front matter, links as [[wiki links]] and attachments under attachments/. Notes in the trash are not included. Block id markers (<!-- keep:… -->) stay in the text so a re-import restores images and media.",
  wordExplained:
    "Images and embeds become placeholder lines in Word — the files themselves are not included yet.",
} as const;

export type AccountView = AccountState | { kind: "checking" };

/** Why a format cannot run here, or null when it can. */
export function disabledReason(
  format: ExportFormat,
  context: { desktop: boolean; account: AccountView },
): string | null {
  if (context.desktop && format !== "pdf") return kDialogTexts.desktopOnlyPdf;
  if (format !== "word") return null;
  switch (context.account.kind) {
    case "checking":
      return kDialogTexts.checkingSession;
    case "unconfigured":
      return kDialogTexts.noService;
    case "signed-out":
      return kDialogTexts.signedOut;
    case "signed-in":
      return null;
  }
}

/**
 * The format the dialog starts with: the preset, else Markdown; where that cannot run here (the
 * desktop shell offers only PDF), the first format that can, so the dialog never opens on a
 * choice whose button does nothing.
 */
export function initialFormat(
  preset: ExportFormat | undefined,
  context: { desktop: boolean; account: AccountView },
): ExportFormat {
  const wanted = preset ?? "markdown";
  if (disabledReason(wanted, context) === null) return wanted;
  return EXPORT_FORMATS.find((format) => disabledReason(format.id, context) === null)?.id ?? wanted;
}

export function formatNote(format: ExportFormat): string | null {
  if (format === "obsidian") return kDialogTexts.vaultExplained;
  if (format === "word") return kDialogTexts.wordExplained;
  return null;
}

export function subfoldersDisabled(scope: ExportScope): boolean {
  return scope === "note";
}

export function titlesForced(format: ExportFormat): boolean {
  return format === "obsidian";
}
