// The account store's statuses and the details it settles with.

export type CloudStatus = "syncing" | "synced" | "offline" | "error" | "blocked" | "conflict";

export interface StatusReport {
  status: CloudStatus;
  detail: string;
}

export const kBlockedDetailTail =
  "could not sync — Saved on this device. Open or export the original, then retry.";

/** Where a cycle settles: reconciliations waiting, then refused notes, else synced. */
export function settledStatus(openReconciliations: number, rejected: number): StatusReport {
  if (openReconciliations > 0) {
    const edits = openReconciliations === 1 ? "note edit need" : "note edits need";
    return { status: "conflict", detail: `${openReconciliations} ${edits} review` };
  }
  if (rejected > 0) {
    const notes = rejected === 1 ? "note" : "notes";
    return { status: "blocked", detail: `${rejected} ${notes} ${kBlockedDetailTail}` };
  }
  return { status: "synced", detail: "" };
}

const kReasonPattern = /^[A-Za-z][A-Za-z0-9_:]{0,79}$/;
export const kUnknownRejection = "document_rejected:unknown";

/** A refusal's reason as it is kept and shown: the service's word when it is plain, else unknown. */
export const sanitizedReason = (reason: string | undefined) =>
  reason !== undefined && kReasonPattern.test(reason) ? reason : kUnknownRejection;
