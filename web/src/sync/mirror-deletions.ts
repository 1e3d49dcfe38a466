// The folder mirror's rules for what leaves the service: deletions travel only from the folder,
// and only once confirmed (a file missing in one cycle is a candidate, still missing in a later
// one an intent), an intent's tombstone goes above both its own and the service's revision, and a
// restoration that would empty the service's copy of the folder is held. Pure: the mirror keeps
// the state and does the calls.

import type { RootState } from "../roots";

export interface DeleteIntent {
  rev: number;
  updatedAt: number;
  acknowledged: boolean;
}

/** Intents belong to one credential generation (`:delete-intents`). */
export interface DeleteIntents {
  generation: number;
  intents: Readonly<Record<string, DeleteIntent>>;
}

export interface BaselineEntry {
  rev: number;
  serverTs: number;
  localMtime: number;
}

export interface DeletionLook {
  generation: number;
  /** Ids with a baseline whose file is missing from a readable folder (not ignored, not blocked). */
  missing: ReadonlySet<string>;
  /** Ids whose file is there now. */
  present: ReadonlySet<string>;
  baseline: Readonly<Record<string, BaselineEntry>>;
}

export interface DeletionState {
  candidates: ReadonlySet<string>;
  intents: DeleteIntents;
}

/** One cycle's look at the folder moves candidates to intents and clears what came back. */
export function advanceDeletions(before: DeletionState, look: DeletionLook): DeletionState {
  const sameGeneration = before.intents.generation === look.generation;
  const kept = sameGeneration ? before.intents.intents : {};
  const intents: Record<string, DeleteIntent> = {};
  const candidates = new Set<string>();
  for (const [id, intent] of Object.entries(kept)) if (!look.present.has(id)) intents[id] = intent;
  for (const id of look.missing) {
    if (intents[id]) continue;
    const entry = look.baseline[id];
    if (!entry) continue;
    if (sameGeneration && before.candidates.has(id))
      intents[id] = { rev: entry.rev, updatedAt: entry.serverTs, acknowledged: false };
    else candidates.add(id);
  }
  return { candidates, intents: { generation: look.generation, intents } };
}

export interface ServiceRev {
  rev: number;
  updatedAt: number;
  deleted: boolean;
}

export interface Tombstone {
  id: string;
  rev: number;
  updatedAt: number;
}

/** The tombstone an unacknowledged intent pushes; none when the service has the note deleted. */
export function tombstoneFor(
  id: string,
  intent: DeleteIntent,
  service: ServiceRev | undefined,
  now: number,
): Tombstone | null {
  if (intent.acknowledged || service?.deleted) return null;
  return {
    id,
    rev: Math.max(intent.rev, service?.rev ?? 0) + 1,
    updatedAt: Math.max(now, intent.updatedAt + 1, (service?.updatedAt ?? 0) + 1),
  };
}

export const kRestorationHeldLead = "Folder restoration held: ";
export const kLargeRestoration = 20;

/**
 * Whether a restoration that lets the disk win would tombstone too much of the service's copy:
 * every live note of the root (at least one), or over half of at least 20. Answers the hold's
 * text, or null when the restoration may go on.
 */
export function restorationHold(liveOnService: number, withoutFile: number): string | null {
  const everything = withoutFile >= 1 && withoutFile >= liveOnService;
  const most = liveOnService >= kLargeRestoration && withoutFile * 2 > liveOnService;
  if (!everything && !most) return null;
  return `${kRestorationHeldLead}${withoutFile} notes on the service have no file here`;
}

export type MirrorStatus =
  "syncing" | "restoring" | "synced" | "offline" | "conflict" | "error" | "revoked";

/** A mirror's status as its folder root's state: offline and conflict are errors there. */
export const rootStateOfMirror = (status: MirrorStatus): RootState =>
  status === "offline" || status === "conflict" ? "error" : status;
