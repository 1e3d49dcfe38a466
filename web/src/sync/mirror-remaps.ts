// What the folder mirror does with a rename waiting to reach the service once `remap_folder_doc`
// answered: sent, released (the service never knew the old note), replaced by a tombstone of the
// old note and a push of the new file (the service cannot move it, or the new name is not one the
// mirror syncs), kept for the next cycle (no network, no session), or a failure that halts.

import { CloudServiceError, NotAuthenticatedError, isNetworkFailure } from "./errors";

export type RemapOutcome = "sent" | "released" | "replace" | "keep" | "halt";

export const kUnknownOldNoteCode = "P0002";
export const kCannotRemapCode = "55000";

export function remapOutcome(
  error: unknown | null,
  /** The new id is syncable and not ignored by the folder's rules. */
  newIdSyncs: boolean,
  online = true,
): RemapOutcome {
  if (!newIdSyncs) return "replace";
  if (error === null) return "sent";
  if (error instanceof CloudServiceError) {
    if (error.code === kUnknownOldNoteCode) return "released";
    if (error.code === kCannotRemapCode) return "replace";
  }
  if (error instanceof NotAuthenticatedError || isNetworkFailure(error, online)) return "keep";
  return "halt";
}
