// An account note as sync keeps it, read from the service's rows and written in the shape a
// push carries.

import type { NoteRecord } from "../docmodel";

export interface Recovery {
  sourceDocId: string;
  sourceRev: number;
  sourceHash: string;
  /** Kept on this device only: never pushed. */
  localOnly?: boolean;
}

export interface Placement {
  workspaceId: string;
  folderId?: string | null;
  position?: number | null;
}

export type CloudNote = NoteRecord & {
  /** The service's deletion time (ms); absent when not trashed. */
  trashedAt?: number;
  recovery?: Recovery;
  /** Where a new account note goes first; never sent for a recovery. */
  placement?: Placement;
};

export const kAutomationCapability = "knowledge-v1";

const text = (value: unknown) => (typeof value === "string" ? value : null);
const whole = (value: unknown) =>
  typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : null;

/** A row of `pull_documents` as a note, or null when it is not one. */
export function noteFromRow(row: unknown): CloudNote | null {
  if (row === null || typeof row !== "object") return null;
  const r = row as Record<string, unknown>;
  const id = text(r.id);
  const rev = whole(r.rev);
  const updatedAt = whole(r.updated_at_ms);
  if (id === null || id === "" || rev === null || updatedAt === null) return null;
  const note: CloudNote = {
    id,
    title: text(r.title) ?? "",
    markdown: text(r.markdown) ?? "",
    createdAt: whole(r.created_at_ms) ?? updatedAt,
    updatedAt,
    rev,
  };
  if (r.deleted === true) note.deleted = true;
  if (r.locked === true) note.locked = true;
  const trashedAt = whole(r.deleted_at);
  if (trashedAt !== null) note.trashedAt = trashedAt;
  const sourceDocId = text(r.recovery_source_doc_id);
  if (sourceDocId !== null) {
    note.recovery = {
      sourceDocId,
      sourceRev: whole(r.recovery_source_rev) ?? 0,
      sourceHash: text(r.recovery_source_hash) ?? "",
    };
  }
  return note;
}

/** The note as a push sends it. */
export function pushShape(note: CloudNote): Record<string, unknown> {
  const shape: Record<string, unknown> = {
    automationCapability: kAutomationCapability,
    id: note.id,
    title: note.title,
    markdown: note.deleted ? "" : note.markdown,
    createdAt: note.createdAt,
    updatedAt: note.updatedAt,
    rev: note.rev,
    deleted: Boolean(note.deleted),
  };
  if (note.placement && !note.recovery) {
    shape.workspaceId = note.placement.workspaceId;
    if (note.placement.folderId != null) shape.folderId = note.placement.folderId;
    if (note.placement.position != null) shape.position = note.placement.position;
  }
  if (note.locked !== undefined) shape.locked = Boolean(note.locked);
  if (note.recovery && !note.recovery.localOnly) {
    shape.recoverySourceDocId = note.recovery.sourceDocId;
    shape.recoverySourceRev = note.recovery.sourceRev;
    shape.recoverySourceHash = note.recovery.sourceHash;
  }
  return shape;
}

export const isLocalOnly = (note: CloudNote | undefined) => Boolean(note?.recovery?.localOnly);
