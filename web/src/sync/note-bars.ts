// The bars under the open account note: what sync has to say about that one note, and the
// actions each bar offers. This decides which bars show and holds their exact texts; the window
// runs the actions (`note-sync-bars.ts` of the window).

import type { CloudNote } from "./cloud-note";

export type NoteBarRole = "alert" | "status";

export type NoteBarActionId =
  | "export-draft"
  | "retry-sync"
  | "copy-draft"
  | "keep-server"
  | "finish-recovery"
  | "open-recovery"
  | "copy-text"
  | "export";

export interface NoteBarAction {
  id: NoteBarActionId;
  label: string;
  /** The label while the action runs. */
  busyLabel?: string;
}

export type NoteBarKind =
  "rejected" | "reconciliation" | "lease" | "recovered" | "recovery-copy" | "arriving";

export interface NoteBar {
  kind: NoteBarKind;
  role: NoteBarRole;
  text: string;
  /** A second line under the text. */
  detail?: string;
  actions: NoteBarAction[];
}

export const kNoteBarTexts = {
  rejected:
    "This note couldn’t sync. Your draft is saved on this device; other notes keep syncing.",
  reconciliation:
    "This edit crosses an organized section boundary, so it wasn’t synced. Your draft is saved on this device. Keep the server version to preserve this draft as an AI-excluded recovery copy, then copy back only the parts you want.",
  lease:
    "Your recovery copy is safe, but this browser’s edit lock still needs to be released before automated changes can continue.",
  recovered: "The server version is open. Your offline edit was preserved in a recovery copy.",
  recoveredNewer:
    "A server version and recovery copy are available. Your newer local edit is still open.",
  recoveryCopy: "This recovered conflict copy is saved separately and excluded from AI.",
  recoveryCopyLocal:
    "Source was deleted or unavailable. This recovery copy stays on this device and won’t sync or be used by AI.",
  arriving: "Syncing this note…",
  arrivingDetail: "Editing will be available when its saved content arrives.",
} as const;

/** What the actions say when they are done (the window's status line). */
export const kNoteBarOutcomes = {
  draftCopied: "Draft copied.",
  draftNotCopied: "Couldn’t copy the draft. Select it in the note and copy again.",
  newerEdit: "A newer local edit arrived. It is still saved; review this choice again.",
  restored: "Server version restored. Your draft is safe in a recovery copy.",
  leaseHeld: "Recovery saved. Finish releasing this edit before organizing the note.",
  leaseReleased: "Edit lock released.",
  leaseStillHeld: "The edit lock is still active. Check your connection and try again.",
  textCopied: "Recovery text copied.",
  textNotCopied: "Couldn’t copy the recovery text. Select it in the note and copy again.",
} as const;

/** The actions' phrases for `userErrorMessage`. */
export const kRetryNoteAction = "sync this note";
export const kResolveEditAction = "resolve this edit";

const exportDraft: NoteBarAction = { id: "export-draft", label: "Export draft" };

export interface NoteBarInput {
  /** The open note as the account store holds it; undefined when it holds none. */
  note: CloudNote | undefined;
  /** The service refused the note's last write. */
  rejected: boolean;
  /** A reconciliation waits for the user. */
  reconciliation: boolean;
  /** The edit lease was not cleared after keeping the server's version. */
  leaseHeld: boolean;
  /** The note's draft went into a recovery copy here; `newerLocal` when a newer edit stayed open. */
  recovered: { recoveryId: string; newerLocal: boolean } | null;
  /** The note is the account's but its saved content has not arrived yet. */
  arriving: boolean;
}

/** The bars for the open note, top to bottom. */
export function noteBars(input: NoteBarInput): NoteBar[] {
  const bars: NoteBar[] = [];
  if (input.arriving) {
    bars.push({
      kind: "arriving",
      role: "alert",
      text: kNoteBarTexts.arriving,
      detail: kNoteBarTexts.arrivingDetail,
      actions: [],
    });
    return bars;
  }
  if (input.rejected)
    bars.push({
      kind: "rejected",
      role: "alert",
      text: kNoteBarTexts.rejected,
      actions: [exportDraft, { id: "retry-sync", label: "Retry sync" }],
    });
  if (input.reconciliation)
    bars.push({
      kind: "reconciliation",
      role: "alert",
      text: kNoteBarTexts.reconciliation,
      actions: [
        { id: "copy-draft", label: "Copy draft" },
        exportDraft,
        {
          id: "keep-server",
          label: "Keep server and save recovery",
          busyLabel: "Preserving draft…",
        },
      ],
    });
  if (input.leaseHeld)
    bars.push({
      kind: "lease",
      role: "alert",
      text: kNoteBarTexts.lease,
      actions: [{ id: "finish-recovery", label: "Finish recovery", busyLabel: "Finishing…" }],
    });
  if (input.recovered)
    bars.push({
      kind: "recovered",
      role: "status",
      text: input.recovered.newerLocal ? kNoteBarTexts.recoveredNewer : kNoteBarTexts.recovered,
      actions: [{ id: "open-recovery", label: "Open recovery copy" }],
    });
  const recovery = input.note?.recovery;
  if (recovery)
    bars.push({
      kind: "recovery-copy",
      role: "status",
      text: recovery.localOnly ? kNoteBarTexts.recoveryCopyLocal : kNoteBarTexts.recoveryCopy,
      actions: [
        { id: "copy-text", label: "Copy text" },
        { id: "export", label: "Export" },
      ],
    });
  return bars;
}
