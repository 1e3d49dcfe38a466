// The sync status the account's sync sets and the layout shows, and its one short label.

export type SyncState = "synced" | "syncing" | "offline" | "error" | "blocked" | "conflict";

export interface SyncStatus {
  status: SyncState | null;
  /** Local edits not yet accepted by the service. */
  dirty: number;
  detail?: string;
  rejected?: number;
}

export function syncStatusLabel(sync: SyncStatus): string | null {
  const { status, dirty } = sync;
  switch (status) {
    case null:
      return null;
    case "synced":
      return dirty > 0 ? `${dirty} not synced yet` : "Synced";
    case "syncing":
      return "Syncing…";
    case "offline":
      return dirty > 0 ? `Offline — ${dirty} waiting` : "Offline — will retry";
    case "error":
      return "Sync error — tap to retry";
    case "blocked": {
      const rejected = sync.rejected ?? 0;
      if (rejected <= 0) return null;
      return rejected === 1 ? "1 note needs sync review" : `${rejected} notes need sync review`;
    }
    case "conflict":
      return dirty > 1 ? `${dirty} edits need review` : "Edit needs review";
  }
}

/** The account row's dot: a problem, and which words say so, or none. */
export function syncProblem(sync: SyncStatus): "Offline" | "Sync error" | null {
  if (sync.status === "offline") return "Offline";
  if (sync.status === "error" || sync.status === "blocked" || sync.status === "conflict")
    return "Sync error";
  return null;
}
